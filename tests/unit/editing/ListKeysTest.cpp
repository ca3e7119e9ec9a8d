/*
 * Drives the arrow and function keys that change a selected row or move the focus. Each test fills
 * the list, sets mode, focus and selected row, sends one or more keys through form.keyDown, and
 * compares the row, the changed flag, the focus and the dialogs. The mode matters as much as the
 * row: Melody mode stops all these keys on the start row or without a row, whereas Tempo mode lets
 * some of them through to guards of their own. Settings such as the accidentals are set before the
 * key, as they decide both names and refusals.
 */
#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class ListKeys : public FormFixture {
  protected:
    // Leaves the selected row alone, so a test has to set it before pressing a key.
    void onMelodyPage() {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
    }
    void press(int key) { form.keyDown(key, 1000); }
};

// This check comes before those of the single keys, so even F9 leaves the focus alone and F5 shows
// no message. All six keys run against the same list, and one that slipped through would show in
// the final comparison.
TEST_F(ListKeys, StartRowOrNoRowInMelodyModeStopsEveryKey) {
    for (int selected : {0, -1}) {
        enterNotes({4, 4});
        onMelodyPage();
        ws().view.selectedRow = selected;
        const auto before = melody().rows();
        for (int key : {kVkRight, kVkLeft, kVkF5, kVkF7, kVkF8, kVkF9}) {
            press(key);
        }
        EXPECT_EQ(melody().rows(), before);
        EXPECT_EQ(ws().view.focus, Focus::MelodyList);
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_FALSE(ws().changed);
    }
}

// An arrow changes the length by one step. The left arrow stops at 1, and a length of 0 can't be
// moved in either direction. Other modes ignore the arrows.
TEST_F(ListKeys, ArrowsChangeTheLengthInMelodyModeOnly) {
    struct Case {
        int mode, length, key;
        const char* after;
        bool changed;
    };
    const Case cases[] = {
        {kMelodyPage, 4, kVkRight, "5", true},    {kMelodyPage, 0, kVkRight, "0", false},
        {kMelodyPage, 4, kVkLeft, "3", true},     {kMelodyPage, 2, kVkLeft, "1", true},
        {kMelodyPage, 1, kVkLeft, "1", false},    {kMelodyPage, 0, kVkLeft, "0", false},
        {kTempoPage, 4, kVkRight, "4", false},    {kTempoPage, 4, kVkLeft, "4", false},
        {kSendMidiPage, 4, kVkRight, "4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.length));
        enterNotes({2, c.length});
        onMelodyPage();
        ws().view.mode = ws().view.page = c.mode;
        ws().view.selectedRow = 2;
        // Emptied by hand so that a colour found afterwards must come from this key press.
        ws().view.barRoll.steps = {};
        ws().changed = false;
        press(c.key);
        EXPECT_EQ(melody().field(2, Field::Length), c.after);
        EXPECT_EQ(ws().changed, c.changed);
        // Row 1 takes columns 1 and 2, so column 3 is the first of row 2 and has the second
        // colour, "0", even when that row shrinks to length 1.
        EXPECT_EQ(ws().view.barRoll.steps[3], c.changed ? "0" : "");  // rebuilt only on a change
    }
}

// Unlike note entry, the arrow has no limit of 160 steps: 100 + 61 = 161 is accepted without a
// message. The roll shows what fits, with row 2 running to its last column.
TEST_F(ListKeys, RightArrowGoesBeyondTenBars) {
    enterNotes({100, 60});
    onMelodyPage();
    ws().view.selectedRow = 2;
    press(kVkRight);
    EXPECT_EQ(totalLength(melody()), 161);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.barRoll.steps[160], "0");
}

// From the list F9 goes to the bar roll, and from any other focus tried here it goes to the list,
// so it doesn't return to where the user came from.
TEST_F(ListKeys, F9SwitchesBetweenListAndBarRollInEveryMode) {
    const std::pair<Focus, Focus> cases[] = {{Focus::MelodyList, Focus::BarRoll},
                                             {Focus::BarRoll, Focus::MelodyList},
                                             {Focus::Other, Focus::MelodyList},
                                             {Focus::TitleEdit, Focus::MelodyList}};
    for (int mode : {kTempoPage, kMelodyPage, kSendMidiPage}) {
        for (const auto& [from, to] : cases) {
            enterNotes({4});
            ws().view.mode = ws().view.page = mode;
            // Needed for Melody mode, where no key gets through without a note row.
            ws().view.selectedRow = 1;
            ws().view.focus = from;
            press(kVkF9);
            EXPECT_EQ(ws().view.focus, to) << mode;
        }
    }
}

TEST_F(ListKeys, F5CopiesThePitchAbove) {
    enterNotes({4, 4, 4});
    onMelodyPage();
    // 0 selects flats, yet the D# of row 2 must not turn into Eb: the copy doesn't derive the name
    // from the number again.
    ws().phrase.accidentals = 0;  // the copied texts stand as they are, sharps or not
    melody().setRow(2, MelodyRow{{"0", "0", "0", "4", "5", "D#", "75"}});
    ws().view.selectedRow = 3;
    press(kVkF5);
    EXPECT_EQ(melody().row(3), (MelodyRow{{"0", "0", "0", "4", "5", "D#", "75"}}));
    EXPECT_TRUE(ws().changed);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Row 1 has no note above it to copy. The message appears and the row still gets C4, number 60, in
// place of its own pitch, while its length of 4 stays. The changed flag is not raised for this.
TEST_F(ListKeys, F5OnRowOneWritesC4WithoutTheFlag) {
    enterNotes({4});
    onMelodyPage();
    melody().setRow(1, MelodyRow{{"0", "0", "0", "4", "6", "E", "88"}});
    ws().view.selectedRow = 1;
    press(kVkF5);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"copyできません"}));
    EXPECT_EQ(melody().row(1), (MelodyRow{{"0", "0", "0", "4", "4", "C", "60"}}));
    EXPECT_FALSE(ws().changed);
}

TEST_F(ListKeys, F5Guards) {
    // Tempo mode, the start row of a tempo list.
    melody().replaceAll({MelodyRow{{"100", " ", "", "", "", "", ""}},
                         MelodyRow{{"600", "500", "", "", "", "", ""}}});
    // In Melody mode the start row would be stopped silently; Tempo mode lets F5 reach the check
    // that shows the message.
    ws().view.mode = ws().view.page = kTempoPage;
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 0;
    press(kVkF5);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"ここでは操作できません"}));

    // No accidental chosen: it asks for one and moves the focus there.
    dialogs.clear();
    ws().phrase.accidentals = -1;
    ws().view.selectedRow = 1;
    press(kVkF5);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"音名表記を選んでください"}));
    EXPECT_EQ(ws().view.focus, Focus::AccidentalGroup);
    EXPECT_EQ(melody().field(1, Field::NoteNumber), "");

    // No row selected, or the list without the focus: nothing.
    dialogs.clear();
    // With an accidental chosen, that question can't be what stops the next presses, so the
    // missing row and the lost focus are tested on their own.
    ws().phrase.accidentals = 1;
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = -1;
    press(kVkF5);
    ws().view.selectedRow = 1;
    ws().view.focus = Focus::Other;
    press(kVkF5);
    press(kVkF8);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(melody().field(1, Field::NoteNumber), "");
    EXPECT_FALSE(ws().changed);
}

// The number moves by one semitone, and octave and name are then worked out from it: 72 / 12 - 1 =
// 5 with remainder 0 gives C5, while 71 gives B4. Setting 0 writes flats and 1 writes sharps. With
// -1, nothing chosen, the keys still work and use sharps, whereas F5 asks for a choice first.
TEST_F(ListKeys, F7AndF8StepTheNoteAndRenameIt) {
    struct Case {
        int accidentals;
        const char* note;
        int key;
        MelodyRow after;
    };
    const Case cases[] = {
        {1, "71", kVkF8, MelodyRow{{"0", "0", "0", "4", "5", "C", "72"}}},
        {1, "72", kVkF7, MelodyRow{{"0", "0", "0", "4", "4", "B", "71"}}},
        {0, "60", kVkF8, MelodyRow{{"0", "0", "0", "4", "4", "Db", "61"}}},
        {1, "60", kVkF8, MelodyRow{{"0", "0", "0", "4", "4", "C#", "61"}}},
        {-1, "62", kVkF7, MelodyRow{{"0", "0", "0", "4", "4", "C#", "61"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        enterNotes({4});
        onMelodyPage();
        ws().phrase.accidentals = c.accidentals;
        // Just the number is replaced, so octave and name still say C4 and the expected row proves
        // that both are rewritten.
        melody().setField(1, Field::NoteNumber, c.note);
        ws().view.selectedRow = 1;
        ws().changed = false;
        press(c.key);
        EXPECT_EQ(melody().row(1), c.after);
        EXPECT_TRUE(ws().changed);
    }
}

// Note numbers run from 0 to 127. At either end the key shows a message, leaves the number as it
// was and doesn't raise the changed flag.
TEST_F(ListKeys, F7AndF8StopAtTheMidiRange) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"127", kVkF8, "これ以上半音上げられません(noteは127まで)"},
        {"0", kVkF7, "これ以上半音下げられません(noteは0から)"}};
    for (const auto& [note, key, message] : cases) {
        dialogs.clear();
        enterNotes({4});
        onMelodyPage();
        melody().setField(1, Field::NoteNumber, note);
        ws().view.selectedRow = 1;
        ws().changed = false;
        press(key);
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{message}));
        EXPECT_EQ(melody().field(1, Field::NoteNumber), note);
        EXPECT_FALSE(ws().changed);
    }
}

// A text such as "C4" gives a box with the row and the text, and nothing is changed. A row that
// has no analysed values yet is treated as a normal state: the hint goes to the status notice
// instead of a box.
TEST_F(ListKeys, PitchKeysOnAFieldThatIsNoNumberShowTheConversionError) {
    // An analysed row whose note number was edited by hand, in Tempo mode where the start row is
    // reachable.
    melody().replaceAll({MelodyRow{{"100", "", "", "", "", "", ""}},
                         MelodyRow{{"600", "500", "0", "4", "4", "C", "C4"}}});
    ws().view.mode = ws().view.page = kTempoPage;
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 1;
    press(kVkF8);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"1行目のnote「C4」は整数ではありません"}));
    EXPECT_FALSE(ws().changed);
    // The same row before the analysis: F7 and F8 wait for it without a box.
    dialogs.clear();
    melody().setRow(1, MelodyRow{{"600", "500", "", "", "", "", ""}});
    press(kVkF7);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.status.notice, "先に解析してください");
    EXPECT_FALSE(ws().changed);
}

}  // namespace
}  // namespace kavrel::testing
