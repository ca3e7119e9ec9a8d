/*
 * Presses single characters with the focus on the bar roll and checks how they edit the melody
 * beneath it. The cursor is a column counted in sixteenths from 1; the lead-in rest takes the
 * first columns and the notes follow in list order, so a column leads to a list row by adding up
 * lengths. A test sets up notes, rest and cursor, sends a key through the form and reads back
 * lengths, drawn steps, messages and the changed flag. The result of keyPress tells whether the
 * form took the key, which it can do without changing a note.
 */
#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class BarRollKeys : public FormFixture {
  protected:
    // The bar roll focused on the Melody page, the cursor in `column`.
    void cursorAt(int column) {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::BarRoll;
        ws().view.barRoll.currentColumn = column;
    }
    // The first entry belongs to the start row, which has no length, so index and row number
    // agree.
    std::vector<std::string> lengths() const { return column(Field::Length); }
};

// The second lead-in box is a rest of 4, columns 1 to 4, so column 3 lies inside it. Even keys
// that are commands elsewhere, such as m, are held back here, and the notice replaces whatever the
// panel showed.
TEST_F(BarRollKeys, InTheLeadInRestEveryCharacterOnlyShowsNoEdit) {
    for (char16_t ch : {u'z', u'a', u'n', u'p', u'q', u'm'}) {
        enterNotes({4});
        ws().phrase.leadInBoxes = {false, true, false, false};
        cursorAt(3);
        ws().view.status.notice = "COPY元2";
        EXPECT_FALSE(form.keyPress(ch));
        EXPECT_EQ(ws().view.status.notice, "No Edit");
        EXPECT_EQ(ws().view.page, kMelodyPage);
        EXPECT_EQ(lengths(), (std::vector<std::string>{"", "4"}));
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(BarRollKeys, OutsideTheRestThePanelIsEmptiedButTheCopySourceKept) {
    enterNotes({4, 4});
    cursorAt(1);
    ws().list.copySourceRow = 1;
    ws().view.status.notice = "COPY元1";
    EXPECT_FALSE(form.keyPress(u'g'));
    EXPECT_EQ(ws().view.status.notice, "");
    // The panel text and the copy source are separate state: clearing the notice must not cancel a
    // pending copy.
    EXPECT_EQ(ws().list.copySourceRow, 1);
}

TEST_F(BarRollKeys, StartRowOnlyAfterTheRest) {
    melody().replaceAll({MelodyRow::startRow()});
    ws().phrase.leadInBoxes = {false, true, false, false};
    cursorAt(5);
    // Column 5 is the first after the rest of 4, so keys act again. With no note there, z reports
    // it, while a needs only the start row to append a note of 1.
    EXPECT_TRUE(form.keyPress(u'z'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"音符がありません(Z)"}));
    EXPECT_TRUE(form.keyPress(u'a'));
    EXPECT_EQ(melody().row(1), MelodyRow::enteredNote(1));
    EXPECT_EQ(ws().view.barRoll.steps[5], "1");
    EXPECT_EQ(ws().view.barRoll.steps[4], "");
    EXPECT_TRUE(ws().changed);
}

TEST_F(BarRollKeys, EmptyListMessages) {
    // With no start row either, a is refused as well, unlike in the test above. Each key counts as
    // taken even though it only shows a message.
    const std::pair<char16_t, const char*> cases[] = {
        {u'a', "音符が全くない場合は、追加できません"},
        {u'i', "音符がありません(I)"},
        {u'z', "音符がありません(Z)"},
        {u'x', "音符がありません(X)"},
        {u'd', "音符がありません"},
        {u'l', "音符がありません(L)"}};
    for (const auto& [ch, message] : cases) {
        dialogs.clear();
        cursorAt(1);
        EXPECT_TRUE(form.keyPress(ch));
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{message}));
        EXPECT_TRUE(melody().empty());
        EXPECT_FALSE(ws().changed);
    }
}

// The notes end at column 8. Keys that need a note under the cursor are taken silently, and only i
// explains itself.
TEST_F(BarRollKeys, CursorAfterTheMelody) {
    enterNotes({4, 4});
    cursorAt(10);
    // No row selected, so that l would show if it picked one.
    ws().view.selectedRow = -1;
    for (char16_t ch : {u'z', u'x', u'd', u'l'}) {
        EXPECT_TRUE(form.keyPress(ch));
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form.keyPress(u'i'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"ここには挿入できません(I)"}));
    EXPECT_EQ(lengths(), (std::vector<std::string>{"", "4", "4"}));
    EXPECT_EQ(ws().view.selectedRow, -1);
    EXPECT_FALSE(ws().changed);
}

TEST_F(BarRollKeys, EditsOfTheNoteUnderTheCursor) {
    struct Case {
        char16_t ch;
        int column;
        std::vector<std::string> lengths;
        const char* steps;  // columns 1 to 12
    };
    // Notes 4, 2, 3 with a lead-in rest of 1: columns 2-5, 6-7, 8-10.
    const Case cases[] = {
        {u'z', 2, {"", "3", "2", "3"}, ".11100111..."},
        {u'x', 6, {"", "4", "3", "3"}, ".1111000111."},
        {u'd', 7, {"", "4", "3"}, ".1111000...."},
        {u'i', 9, {"", "4", "2", "3", "3"}, ".11110011100"},
        {u'a', 12, {"", "4", "2", "3", "1"}, ".1111001110."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.ch));
        enterNotes({4, 2, 3});
        ws().phrase.leadInBoxes = {false, false, false, true};
        cursorAt(c.column);
        // The previous case left the flag set, which would hide a key that fails to set it.
        ws().changed = false;
        EXPECT_TRUE(form.keyPress(c.ch));
        EXPECT_EQ(lengths(), c.lengths);
        std::string shown;
        for (int col = 1; col <= 12; ++col) {
            // An empty step becomes a dot so that every column takes one character and the strings
            // line up.
            shown += ws().view.barRoll.steps[col].empty() ? "." : ws().view.barRoll.steps[col];
        }
        EXPECT_EQ(shown, c.steps);
        EXPECT_TRUE(ws().changed);
        EXPECT_EQ(ws().view.barRoll.currentColumn, c.column);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(BarRollKeys, InsertCopiesAllSevenFields) {
    enterNotes({4, 2});
    melody().setRow(2, MelodyRow{{"123", "456", "78", "2", "5", "E", "76"}});
    // Only row 2 is marked before the insertion, so a mark that moved along with the shifted note
    // would turn up on row 3.
    ws().list.marks.set(2, true);
    cursorAt(5);
    form.keyPress(u'i');
    EXPECT_EQ(melody().row(2), melody().row(3));
    EXPECT_EQ(melody().row(2), (MelodyRow{{"123", "456", "78", "2", "5", "E", "76"}}));
    // Marks stay with the row numbers.
    EXPECT_TRUE(ws().list.marks.isMarked(2));
    EXPECT_FALSE(ws().list.marks.isMarked(3));
}

TEST_F(BarRollKeys, LShowsTheNoteInTheListAndKeepsTheFocus) {
    enterNotes({4, 2, 3});
    cursorAt(7);
    EXPECT_TRUE(form.keyPress(u'l'));
    // The notes cover columns 1 to 4, 5 to 6 and 7 to 9, so column 7 is the start of row 3.
    EXPECT_EQ(ws().view.selectedRow, 3);
    EXPECT_EQ(ws().view.scrollToRow, 3);
    EXPECT_EQ(ws().view.focus, Focus::BarRoll);
    EXPECT_FALSE(ws().changed);
}

// The limits differ by key. Inserting must leave the total below 160: 156 + 4 = 160 is refused,
// 156 + 3 = 159 is accepted. x and a are refused at a total of exactly 160, but not at 161, where
// they go on to 162 and 163.
TEST_F(BarRollKeys, TenBarLimits) {
    // Total 156 with a note of 4 under the cursor: i refused; with a note of 3 it inserts.
    enterNotes({152, 4});
    cursorAt(153);
    form.keyPress(u'i');
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"10小節数を越えてしまいます"}));
    EXPECT_EQ(totalLength(melody()), 156);
    dialogs.clear();
    enterNotes({153, 3});
    cursorAt(154);
    form.keyPress(u'i');
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(totalLength(melody()), 159);

    // Total exactly 160: x and a refused, z still shortens.
    for (char16_t ch : {u'x', u'a'}) {
        dialogs.clear();
        enterNotes({150, 10});
        cursorAt(155);
        form.keyPress(ch);
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"10小節数を越えてしまいます"}));
        EXPECT_EQ(totalLength(melody()), 160);
    }
    // Works on the melody of the last round, which the refused key left at 160.
    form.keyPress(u'z');
    EXPECT_EQ(totalLength(melody()), 159);

    // Beyond 160 (after the list's →), x and a work again.
    dialogs.clear();
    enterNotes({150, 11});
    cursorAt(155);
    form.keyPress(u'x');
    form.keyPress(u'a');
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(totalLength(melody()), 163);
}

TEST_F(BarRollKeys, ShortestNoteStaysAndTheFlagWithIt) {
    enterNotes({1, 4});
    cursorAt(1);
    form.keyPress(u'z');
    EXPECT_EQ(lengths(), (std::vector<std::string>{"", "1", "4"}));
    EXPECT_FALSE(ws().changed);
    // A length of 0 does not grow either.
    enterNotes({0, 4});
    cursorAt(1);
    form.keyPress(u'x');
    // The 4 behind it is unchanged too: the key does not pass on to the next note, although a
    // length of 0 takes up no column.
    EXPECT_EQ(lengths(), (std::vector<std::string>{"", "0", "4"}));
    EXPECT_FALSE(ws().changed);
}

// Capitals are not treated as their small letters. They are left to the control, as the false
// result shows, and l in particular selects no row.
TEST_F(BarRollKeys, UpperCaseLettersDoNothing) {
    enterNotes({4, 4});
    for (char16_t ch : {u'Z', u'X', u'D', u'I', u'A', u'L'}) {
        cursorAt(2);
        ws().view.selectedRow = -1;
        EXPECT_FALSE(form.keyPress(ch));
    }
    EXPECT_EQ(lengths(), (std::vector<std::string>{"", "4", "4"}));
    EXPECT_EQ(ws().view.selectedRow, -1);
    EXPECT_FALSE(ws().changed);
    EXPECT_TRUE(dialogs.shown.empty());
}

// A letter edits notes only when the Melody page is shown and the bar roll has the focus. In the
// title field the same d is ordinary text, so it must be returned untaken.
TEST_F(BarRollKeys, OnlyOnTheMelodyPageAndAfterTheEditGuard) {
    enterNotes({4});
    cursorAt(1);
    ws().view.mode = ws().view.page = kSendMidiPage;
    EXPECT_FALSE(form.keyPress(u'd'));
    EXPECT_EQ(melody().size(), 2);
    ws().view.page = ws().view.mode = kMelodyPage;
    ws().view.focus = Focus::TitleEdit;
    EXPECT_FALSE(form.keyPress(u'd'));
    EXPECT_EQ(melody().size(), 2);
    // Global keys still work from the bar roll.
    ws().view.focus = Focus::BarRoll;
    EXPECT_TRUE(form.keyPress(u'm'));
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Eighth);
}

// An empty length and a malformed one are told apart: the first belongs to a capture not yet
// analysed and gives only a notice in the status panel, the second opens a dialog naming row and
// value.
TEST_F(BarRollKeys, UnanalysedLengthSaysAnalyseFirstAndABadOneShowsTheConversionError) {
    melody().replaceAll({MelodyRow{{"100", "", "", "", "", "", ""}},
                         MelodyRow{{"600", "500", "", "", "", "", ""}},
                         MelodyRow{{"900", "300", "", "", "", "", ""}}});
    cursorAt(3);
    EXPECT_TRUE(form.keyPress(u'z'));  // taken, so no control sees it
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.status.notice, "先に解析してください");
    enterNotes({4, 4});
    melody().setField(1, Field::Length, "4x");
    cursorAt(3);
    EXPECT_TRUE(form.keyPress(u'z'));  // taken before the error
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"1行目の音符長「4x」は整数ではありません"}));
}

}  // namespace
}  // namespace kavrel::testing
