/*
 * Checks how a note number becomes octave and pitch-name text, how switching between sharps and
 * flats rewrites those names, and how moving by semitones rewrites number, octave and name
 * together. The list tests fill the melody with known numbers, act through the form or on the
 * workspace directly, and then compare whole columns. The workspace and the dialogs live as long
 * as one test, so loops over cases reset the changed flag, the shown boxes or the notice before
 * the next case.
 */
#include "FormFixture.h"
#include "editing/PitchNames.h"
#include "editing/Transposition.h"

namespace kavrel::testing {
namespace {

class Pitch : public FormFixture {
  protected:
    // Note rows holding the given note numbers, named with sharps.
    void notes(std::initializer_list<int> numbers) {
        // Row 0 is the start row, so the first number lands in row 1 and the expected columns
        // begin with an empty string.
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        for (int n : numbers) {
            MelodyRow row = MelodyRow::enteredNote(4);
            // Sharps whatever the phrase's own preference is, so a later switch to flats has names
            // to rewrite.
            const PitchName name = pitchNameOf(n, false);
            row[Field::NoteNumber] = std::to_string(n);
            row[Field::Octave] = name.octave;
            row[Field::PitchName] = name.name;
            rows.push_back(row);
        }
        melody().replaceAll(rows);
    }
    std::vector<std::string> names() const { return column(Field::PitchName); }
};

TEST_F(Pitch, NamingUnderBothPreferences) {
    struct Case {
        int note;
        const char *octave, *sharp, *flat;
    };
    // The octave is the note number divided by 12, rounded down, minus 1: 60 gives 5 - 1 = 4 and 0
    // gives -1. Note -1 shows that the rounding goes down and not towards zero: it is B of octave
    // -2.
    const Case cases[] = {{60, "4", "C", "C"},   {61, "4", "C#", "Db"}, {70, "4", "A#", "Bb"},
                          {71, "4", "B", "B"},   {72, "5", "C", "C"},   {127, "9", "G", "G"},
                          {12, "0", "C", "C"},   {0, "-1", "C", "C"},   {63, "4", "D#", "Eb"},
                          {66, "4", "F#", "Gb"}, {68, "4", "G#", "Ab"}, {-1, "-2", "B", "B"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const PitchName sharp = pitchNameOf(c.note, false);
        const PitchName flat = pitchNameOf(c.note, true);
        EXPECT_EQ(sharp.octave, c.octave);
        EXPECT_EQ(flat.octave, c.octave);
        EXPECT_EQ(sharp.name, c.sharp);
        EXPECT_EQ(flat.name, c.flat);
    }
    // Flats are chosen by exactly 0; neither 1 nor -1 counts as flats.
    EXPECT_TRUE(prefersFlats(0));
    EXPECT_FALSE(prefersFlats(1));
    EXPECT_FALSE(prefersFlats(-1));
}

TEST_F(Pitch, ChangingThePreferenceRenamesAndKeepsNumbersOctavesAndFlag) {
    notes({61, 63, 66, 68, 70, 60, 83});
    ws().changed = false;
    // 0 selects flats. C and B are in the list because their names are the same either way.
    form.chooseAccidentals(0);
    EXPECT_EQ(ws().phrase.accidentals, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"", "Db", "Eb", "Gb", "Ab", "Bb", "C", "B"}));
    EXPECT_EQ(column(Field::NoteNumber),
              (std::vector<std::string>{"", "61", "63", "66", "68", "70", "60", "83"}));
    EXPECT_EQ(column(Field::Octave),
              (std::vector<std::string>{"", "4", "4", "4", "4", "4", "4", "5"}));
    // Renaming must neither set the flag nor clear it, so it is tried once from false and once
    // from true.
    EXPECT_FALSE(ws().changed);
    ws().changed = true;
    form.chooseAccidentals(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"", "C#", "D#", "F#", "G#", "A#", "C", "B"}));
    EXPECT_TRUE(ws().changed);

    // No note rows: silent.
    melody().clear();
    form.chooseAccidentals(0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Pitch, TranspositionMovesEveryNoteAndSetsTheFlag) {
    notes({71, 60});
    ws().phrase.accidentals = 0;
    // 71 to 72 crosses an octave, so the octave text goes from 4 to 5 with the name. 61 comes out
    // as Db because the preference is 0.
    form.transpose(+1);
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "72", "61"}));
    EXPECT_EQ(column(Field::Octave), (std::vector<std::string>{"", "5", "4"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"", "C", "Db"}));
    EXPECT_TRUE(ws().changed);
    ws().changed = false;
    form.transpose(-1);
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "71", "60"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"", "B", "C"}));
    EXPECT_TRUE(ws().changed);  // back where it was, and still changed
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Pitch, TranspositionWithoutNotesOrBeyondTheRangeChangesNothing) {
    // An empty list and a list with only its start row both count as having no notes.
    for (int rows : {0, 1}) {
        dialogs.clear();
        melody().clear();
        if (rows == 1) {
            melody().append(MelodyRow::startRow());
        }
        EXPECT_FALSE(transposeList(ws(), +1));
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"音符がありません(TransPort)"}));
        EXPECT_FALSE(ws().changed);
    }

    struct Case {
        std::initializer_list<int> notes;
        int delta;
        bool done;
    };
    // One note at the limit stops the whole move: 127 cannot go up, nor 0 down. Notes already
    // outside 0 to 127 may still move back towards it, as 130 to 129 and -3 to -2 do.
    const Case cases[] = {{{60, 127}, +1, false}, {{60, 0}, -1, false},  {{126, 1}, +1, true},
                          {{126, 1}, -1, true},   {{130, 64}, -1, true}, {{-3, 64}, +1, true}};
    for (const Case& c : cases) {
        dialogs.clear();
        notes(c.notes);
        const auto before = column(Field::NoteNumber);
        ws().changed = false;
        EXPECT_EQ(transposeList(ws(), c.delta), c.done);
        EXPECT_EQ(ws().changed, c.done);
        if (!c.done) {
            // In the refused cases the blocking note comes after 60, so a move that wrote rows as
            // it went would leave 60 changed here.
            EXPECT_EQ(column(Field::NoteNumber), before);
            EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{semitoneLimitMessage(c.delta)}));
        }
    }
}

TEST_F(Pitch, TranspositionOfAnUnanalysedOrBadRowChangesNoRow) {
    const struct {
        const char* note;
        std::vector<std::string> boxes;
        // An empty number means the row is not analysed yet and gives only a status notice; text
        // that is no number gives only a box.
        const char* notice;
    } cases[] = {
        {"", {}, "先に解析してください"},
        {"x", {"2行目のnote「x」は整数ではありません"}, ""},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        // The first case leaves its notice behind, which would fail the second case's empty one.
        ws().view.status.notice.clear();
        notes({60, 62});
        // The bad row follows a good one, so row 1 keeps its 60 only if the rows are checked
        // before any is written.
        melody().setField(2, Field::NoteNumber, c.note);
        form.transpose(+1);
        EXPECT_EQ(dialogs.texts(), c.boxes);
        EXPECT_EQ(ws().view.status.notice, c.notice);
        EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", c.note}));
        EXPECT_FALSE(ws().changed);
    }
}

}  // namespace
}  // namespace kavrel::testing
