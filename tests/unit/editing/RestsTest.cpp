/*
 * Drives the key that enters a rest (y) and the one that turns a note into a rest and back (u),
 * then checks how other edits treat rests. A rest is a row with "-" for its octave, 休符 for its
 * name and no note number, but with a length, so it takes up columns in the bar roll. The tests
 * set up a melody, focus the list or the bar roll, since that decides which note a key acts on,
 * send keys through the form and compare rows and steps as short strings.
 */
#include <string>
#include <vector>

#include "FormFixture.h"
#include "model/VirtualKey.h"

namespace kavrel::testing {
namespace {

class Rests : public FormFixture {
  protected:
    // Notes of lengths 4, 2 and 3 (C4, D4, E4), a quarter at 500 ms.
    void threeNotes() {
        // Rows 2 and 3 are then overwritten with D and E, so the three notes can be told apart by
        // name.
        enterNotes({4, 2, 3});
        melody().setRow(2, MelodyRow{{"0", "0", "0", "2", "4", "D", "62"}});
        melody().setRow(3, MelodyRow{{"0", "0", "0", "3", "4", "E", "64"}});
        ws().work.settings.quarterNoteMs = "500";
        ws().work.settings.resolution = "125";
        // Cleared so that a flag found true later comes from the key under test and not from an
        // earlier case.
        ws().changed = false;
    }
    void listFocused(int selected) {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
        ws().view.selectedRow = selected;
    }
    void barRollFocused(int column) {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::BarRoll;
        ws().view.barRoll.currentColumn = column;
    }
    // Each note row as "length:pitch name".
    std::string rows() const {
        std::string shown;
        for (int i = 1; i < form.workspace().melody.size(); ++i) {
            const MelodyRow& row = form.workspace().melody.row(i);
            shown += (i > 1 ? " " : "") + row[Field::Length] + ":" + row[Field::PitchName];
        }
        return shown;
    }
    // Columns count from 1 and an empty cell shows as a dot. Notes in odd rows fill their columns
    // with "1", those in even rows with "0", and rests show "-". A rest counts as a row, so one
    // put in flips the digits of the notes after it.
    std::string steps(int count) const {
        std::string shown;
        for (int c = 1; c <= count; ++c) {
            const std::string& cell = form.workspace().view.barRoll.steps[c];
            shown += cell.empty() ? "." : cell;
        }
        return shown;
    }
};

TEST_F(Rests, TheRestKeyPutsASixteenthRestAfterTheNoteAndSelectsIt) {
    struct Case {
        const char* name;
        bool barRoll;
        int where;  // the selected row, or the bar roll's cursor column
        const char* rows;
        const char* steps;  // bar roll columns 1 to 12
        // The row of the new rest, which must be the selected one afterwards.
        int selected;
    } cases[] = {
        {"list, first note selected", false, 1, "4:C 1:休符 2:D 3:E", "1111-11000..", 2},
        {"list, start row selected", false, 0, "1:休符 4:C 2:D 3:E", "-000011000..", 1},
        {"list, nothing selected", false, -1, "4:C 2:D 3:E 1:休符", "111100111-..", 4},
        {"bar roll, on the second note", true, 6, "4:C 2:D 1:休符 3:E", "111100-000..", 3},
        {"bar roll, after the melody", true, 12, "4:C 2:D 3:E 1:休符", "111100111-..", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        threeNotes();
        // In the list the rest follows the selected row, or goes to the end when none is selected.
        // In the bar roll the column picks the note: D fills columns 5 and 6, so column 6 means
        // row 2, while 12 lies past the nine columns in use and appends.
        c.barRoll ? barRollFocused(c.where) : listFocused(c.where);
        EXPECT_TRUE(form.keyPress(u'y'));
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(steps(12), c.steps);
        EXPECT_EQ(ws().view.selectedRow, c.selected);
        EXPECT_TRUE(isRest(melody().row(c.selected)));
        EXPECT_EQ(melody().row(c.selected), (MelodyRow{{"0", "0", "0", "1", "-", "休符", ""}}));
        EXPECT_TRUE(ws().changed);
        EXPECT_TRUE(dialogs.shown.empty());
        // → then gives the rest its length.
        listFocused(ws().view.selectedRow);
        form.keyDown(kVkRight, 0);
        EXPECT_EQ(melody().field(c.selected, Field::Length), "2");
    }
}

TEST_F(Rests, UTurnsTheNoteIntoARestOfItsLengthAndBackIntoANote) {
    for (const bool barRoll : {false, true}) {
        SCOPED_TRACE(barRoll ? "bar roll" : "list");
        threeNotes();
        // Real times in place of the zeros, so that losing them in the change would show.
        melody().setRow(2, MelodyRow{{"5230517", "502", "200", "2", "4", "D", "62"}});
        barRoll ? barRollFocused(6) : listFocused(2);
        EXPECT_TRUE(form.keyPress(u'u'));
        EXPECT_EQ(melody().row(2), (MelodyRow{{"5230517", "502", "200", "2", "-", "休符", ""}}));
        // The rest keeps D's two columns, so E still starts at column 7.
        EXPECT_EQ(steps(10), "1111--111.");
        EXPECT_TRUE(ws().changed);
        EXPECT_TRUE(form.keyPress(u'u'));
        // The old pitch is not remembered: what was D4 comes back as C4, number 60.
        EXPECT_EQ(melody().row(2), (MelodyRow{{"5230517", "502", "200", "2", "4", "C", "60"}}));
        EXPECT_EQ(steps(10), "111100111.");
    }
}

TEST_F(Rests, RestKeysBeforeTheMelodyAndAtItsLimits) {
    // An empty list starts a melody, as note entry does.
    listFocused(-1);
    ws().work.settings.quarterNoteMs = "500";
    EXPECT_TRUE(form.keyPress(u'y'));
    EXPECT_EQ(melody().row(0), MelodyRow::startRow());
    EXPECT_EQ(rows(), "1:休符");
    // A sixteenth is a quarter of the 500 ms, filled in by the key itself.
    EXPECT_EQ(ws().work.settings.resolution, "125");

    // Taps not analysed yet have no notes to rest after.
    melody().clear();
    ws().changed = false;
    listFocused(-1);
    tapAt({1000, 1500, 2000});
    listFocused(1);
    EXPECT_TRUE(form.keyPress(u'y'));
    EXPECT_TRUE(form.keyPress(u'u'));
    // Two note rows whose length and name are both still empty, so neither key wrote anything.
    EXPECT_EQ(rows(), ": :");
    EXPECT_EQ(ws().view.status.notice, "先に解析してください");

    // Ten bars are full.
    enterNotes({160});
    listFocused(1);
    // Ten bars of 16 sixteenths make 160, so even one more does not fit. The key still counts as
    // handled.
    EXPECT_TRUE(form.keyPress(u'y'));
    EXPECT_EQ(dialogs.texts().back(), "10小節数を越えてしまいます");
    EXPECT_EQ(rows(), "160:C");
}

TEST_F(Rests, PitchKeysTranspositionAndSharpsOrFlatsLeaveRestsAlone) {
    threeNotes();
    listFocused(2);
    form.keyPress(u'u');
    const MelodyRow rest = melody().row(2);
    // The rest is the selected row here, so the pitch keys act on it directly, while the
    // transposition meets it among the notes.
    form.keyDown(kVkF8, 0);
    form.keyDown(kVkF7, 0);
    form.transpose(+1);
    form.chooseAccidentals(0);  // flats
    EXPECT_EQ(melody().row(2), rest);
    EXPECT_EQ(rows(), "4:Db 2:休符 3:F");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Rests, CopyMovesAndUndoCarryRests) {
    threeNotes();
    listFocused(2);
    form.keyPress(u'u');
    EXPECT_EQ(form.undoStepName(), "休符");
    // f on the rest, t on the last note: the rest is copied over it with its length.
    form.keyPress(u'f');
    listFocused(3);
    form.keyPress(u't');
    // E's length 3 becomes the rest's 2, which leaves eight columns in use.
    EXPECT_EQ(rows(), "4:C 2:休符 2:休符");
    EXPECT_EQ(steps(10), "1111----..");
    form.undo();
    EXPECT_EQ(rows(), "4:C 2:休符 3:E");
    // Choosing the copy source is an undo step of its own, so it takes one more undo to reach the
    // rest.
    form.undo();  // f
    form.undo();
    EXPECT_EQ(rows(), "4:C 2:D 3:E");
    form.redo();
    EXPECT_EQ(rows(), "4:C 2:休符 3:E");
    EXPECT_EQ(steps(10), "1111--111.");
    // ] moves the pitches down a row from the selected one on: the rest moves with them.
    listFocused(1);
    form.keyPress(u']');
    // Lengths stay in their rows: C is now in rows 1 and 2, the rest takes over E's length of 3,
    // and E drops off the end.
    EXPECT_EQ(rows(), "4:C 2:C 3:休符");
}

TEST_F(Rests, TheAnalysisKeepsARestAndItsLength) {
    listFocused(-1);
    tapAt({1000, 1250, 1750, 2000});
    form.analyse();
    // The intervals are 250, 500 and 250 ms, so with 250 as the sixteenth the lengths are 1, 2 and
    // 1.
    ASSERT_EQ(rows(), "1:C 2:C 1:C");
    listFocused(2);
    form.keyPress(u'u');
    // From 2 to 3, a length its 500 ms interval would not give, so a rest measured again would
    // show.
    form.keyDown(kVkRight, 0);  // the rest made longer by hand
    listFocused(3);
    form.keyPress(u'y');     // and one entered by key, whose interval is 0
    dialogs.answer({true});  // "再解析すると音符長が変更されます。いいですか？"
    form.analyse();
    EXPECT_EQ(rows(), "1:C 3:休符 1:C 1:休符");
    // The entered rest's interval of 0 must not be taken as the shortest one.
    EXPECT_EQ(ws().work.settings.minimumInterval, "250");
}

}  // namespace
}  // namespace kavrel::testing
