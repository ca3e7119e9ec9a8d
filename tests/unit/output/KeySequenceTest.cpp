/*
 * Checks buildKeySequence, which turns a melody, a start bar and a lead-in rest into the list of
 * keys to type. The tests build melodies mostly with melodyOf and compare the keys as readable
 * text through keyNames. A sequence opens with a position, the bar and the ticks after it, then
 * types each note as its number and, twice, its length at 120 ticks per unit. A rest types nothing
 * itself but makes a following note type a new position.
 */
#include <gtest/gtest.h>

#include "KeyNames.h"
#include "model/DecimalText.h"
#include "output/KeySequence.h"

namespace kavrel::testing {
namespace {

struct Note {
    const char* length;
    const char* noteNumber;  // null for a rest
};

MelodyList melodyOf(std::initializer_list<Note> notes) {
    std::vector<MelodyRow> rows{MelodyRow::startRow()};
    for (const Note& n : notes) {
        // The fifth and sixth fields stay "4" and "C" for every note, so differing keys can come
        // only from the note number. A note keeps its length as text, even a bad one, but a rest's
        // length must pass toInt.
        rows.push_back(n.noteNumber ? MelodyRow{{"0", "0", "0", n.length, "4", "C", n.noteNumber}}
                                    : MelodyRow::enteredRest(toInt(n.length)));
    }
    MelodyList melody;
    melody.replaceAll(std::move(rows));
    return melody;
}

// Lengths and the lead-in rest count sixteenths: 12 becomes 1440 ticks, 3 becomes 360 and 16
// becomes 1920. Numbers are typed without padding, so bar 12 takes two keys and note 9 takes one.
TEST(KeySequence, TypesThePositionOnceThenEveryNote) {
    struct Case {
        const char* name;
        std::initializer_list<Note> notes;
        const char* startBar;
        int leadInRest;
        const char* keys;
    } cases[] = {
        {"one quarter C4", {{"4", "60"}}, "1", 0, "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D"},
        {"quarter C4 and eighth D4",
         {{"4", "60"}, {"2", "62"}},
         "1",
         0,
         "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D 6 2 R 2 4 0 L L 2 4 0 R D"},
        {"bar 3 after a half and a quarter rest",
         {{"4", "60"}},
         "3",
         12,
         "L L 3 : 1 4 4 0 R R 6 0 R 4 8 0 L L 4 8 0 R D"},
        {"dotted eighth and whole note",
         {{"3", "127"}, {"16", "9"}},
         "12",
         1,
         "L L 1 2 : 1 2 0 R R 1 2 7 R 3 6 0 L L 3 6 0 R D 9 R 1 9 2 0 L L 1 9 2 0 R D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyNames(buildKeySequence(melodyOf(c.notes), c.startBar, c.leadInRest)), c.keys);
    }
}

// The new position is the lead-in rest plus all lengths so far, counted from the start bar. In the
// third case 4 + 12 + 4 = 20 sixteenths give 2400 ticks; the bar stays 2, although a 4/4 bar holds
// only 1920.
TEST(KeySequence, TheNoteAfterARestTypesItsPositionAsTheFirstNoteTypesTheLeadInRest) {
    struct Case {
        const char* name;
        std::initializer_list<Note> notes;
        const char* startBar;
        int leadInRest;
        const char* keys;
    } cases[] = {
        {"a quarter rest between two notes",
         {{"4", "60"}, {"4", nullptr}, {"2", "62"}},
         "1",
         0,
         "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D L L 1 : 9 6 0 R R 6 2 R 2 4 0 L L 2 4 0 R D"},
        {"a rest first adds to the lead-in rest",
         {{"2", nullptr}, {"4", "60"}},
         "3",
         2,
         "L L 3 : 4 8 0 R R 6 0 R 4 8 0 L L 4 8 0 R D"},
        {"two rests past the bar, counted from the start bar",
         {{"4", "60"}, {"12", nullptr}, {"4", nullptr}, {"1", "64"}},
         "2",
         0,
         "L L 2 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D L L 2 : 2 4 0 0 R R 6 4 R 1 2 0 L L 1 2 0 R D"},
        {"a rest at the end types nothing",
         {{"4", "60"}, {"4", nullptr}},
         "1",
         0,
         "L L 1 : 0 R R 6 0 R 4 8 0 L L 4 8 0 R D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyNames(buildKeySequence(melodyOf(c.notes), c.startBar, c.leadInRest)), c.keys);
    }
}

TEST(KeySequence, TheTwentyAndThirtyThreeKeyExamplesCountRight) {
    EXPECT_EQ(buildKeySequence(melodyOf({{"4", "60"}}), "1", 0).size(), 20u);
    EXPECT_EQ(buildKeySequence(melodyOf({{"4", "60"}, {"2", "62"}}), "1", 0).size(), 33u);
}

TEST(KeySequence, TenBarsOfSixteenthsGoPastAThousandKeys) {
    MelodyList melody;
    std::vector<MelodyRow> rows{MelodyRow::startRow()};
    for (int i = 0; i < 160; ++i) {
        rows.push_back(MelodyRow{{"0", "0", "0", "1", "4", "C", toText(60 + i % 12)}});
    }
    melody.replaceAll(std::move(rows));
    const std::vector<int> keys = buildKeySequence(melody, "1", 0);
    // 160 notes of 13 keys plus 7 for the position make 2080 + 7 = 2087. The last note has i =
    // 159, and 159 % 12 = 3 gives 63.
    ASSERT_EQ(keys.size(), 2087u);
    // The last note (the 160th, note 63) still comes out whole at the end.
    const std::vector<int> tail(keys.end() - 13, keys.end());
    EXPECT_EQ(keyNames(tail), "6 3 R 1 2 0 L L 1 2 0 R D");
}

// The start row is row 0, so the messages call the first note row 1. A negative number does
// convert, but is refused with a message of its own.
TEST(KeySequence, AFieldThatIsNotASendableNumberStopsTheBuild) {
    struct Case {
        const char* name;
        const char* startBar;
        Note note;
        const char* message;
    } cases[] = {
        {"start bar", "1a", {"4", "60"}, "開始小節数「1a」は整数ではありません"},
        {"empty length", "1", {"", "60"}, "1行目の音符長が空です"},
        {"note number", "1", {"4", "C4"}, "1行目のnote「C4」は整数ではありません"},
        {"negative note number", "1", {"4", "-3"}, "1行目のnoteが負の数なので送信できません（-3）"},
        {"negative start bar", "-1", {"4", "60"}, "開始小節数が負の数なので送信できません（-1）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            buildKeySequence(melodyOf({c.note}), c.startBar, 0);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// The bad length follows a valid note: the build must throw as a whole and return no partial
// sequence.
TEST(KeySequence, ALaterRowIsCheckedToo) {
    EXPECT_THROW(buildKeySequence(melodyOf({{"4", "60"}, {"x", "62"}}), "1", 0), ConversionError);
}

}  // namespace
}  // namespace kavrel::testing
