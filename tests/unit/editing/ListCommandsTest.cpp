/*
 * Drives the keys that edit the melody list: note entry, moving and copying pitches, marks, the
 * jump to the bar roll and the transposition request. Each test fills the list, puts the focus on
 * it with a selected row, sends characters through form.keyPress and then reads the rows, marks,
 * notice, dialogs and the changed flag. The result of keyPress tells whether the key was consumed,
 * which can be true even when a guard refused the command. Copying takes two keys and keeps its
 * source row in the workspace between them, so the order of the presses matters there.
 */
#include <map>

#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class ListCommands : public FormFixture {
  protected:
    // Mode and page are set together, as the list keys are refused on another page. The default of
    // -1 stands for no selected row.
    void listFocused(int selected = -1) {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
        ws().view.selectedRow = selected;
    }
    // Rows 1 on with the given pitch names (all octave 4; the note numbers follow C major).
    void pitches(const std::string& letters) {
        static const std::map<char, int> numbers = {{'C', 60}, {'D', 62}, {'E', 64}, {'F', 65},
                                                    {'G', 67}, {'A', 69}, {'B', 71}};
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        // Each row gets its own length, 1, 2, 3 and so on, so a test can tell whether a length
        // travelled with its pitch or stayed in its row.
        int length = 1;
        for (char letter : letters) {
            MelodyRow row = MelodyRow::enteredNote(length++);
            row[Field::PitchName] = std::string(1, letter);
            // The lookup throws for a letter outside A to G, so a mistyped test string fails at
            // once.
            row[Field::NoteNumber] = std::to_string(numbers.at(letter));
            rows.push_back(row);
        }
        melody().replaceAll(rows);
    }
    std::string names() const {
        std::string result;
        // Row 0 is the start row and has no pitch, so the first character belongs to row 1.
        for (int i = 1; i < form.workspace().melody.size(); ++i) {
            result += form.workspace().melody.field(i, Field::PitchName);
        }
        return result;
    }
    std::string steps(int count) const {
        std::string shown;
        for (int c = 1; c <= count; ++c) {
            const std::string& cell = form.workspace().view.barRoll.steps[c];
            shown += cell.empty() ? "." : cell;
        }
        return shown;
    }
};

// The first note on an empty list also creates the start row, giving two rows. The missing
// resolution is worked out from the quarter note, 500 / 4 = 125 ms for one step. The selection
// stays at -1, so entering a note doesn't select it.
TEST_F(ListCommands, NoteEntryIntoAnEmptyList) {
    listFocused();
    ws().work.settings.quarterNoteMs = "500";
    EXPECT_TRUE(form.keyPress(u'w'));
    EXPECT_EQ(ws().work.settings.resolution, "125");
    ASSERT_EQ(melody().size(), 2);
    EXPECT_EQ(melody().row(0), (MelodyRow::startRow()));
    // The fourth text is the length, 4 for w; the last three are octave, name and note number of
    // the default pitch C4.
    EXPECT_EQ(melody().row(1), (MelodyRow{{"0", "0", "0", "4", "4", "C", "60"}}));
    EXPECT_EQ(steps(6), "1111..");
    EXPECT_TRUE(ws().changed);
    EXPECT_EQ(ws().view.selectedRow, -1);
}

// Shift makes a note half as long again: 8 becomes 12, 4 becomes 6 and 2 becomes 3. One step can't
// grow by half and stay whole, so R is not consumed and adds no row. The notes pile up in one
// list, but their sum of 36 steps stays far below the limit of 160.
TEST_F(ListCommands, NoteEntryLengthsAndCase) {
    const std::pair<char16_t, const char*> cases[] = {
        {u'q', "8"}, {u'Q', "12"}, {u'w', "4"}, {u'W', "6"}, {u'e', "2"}, {u'E', "3"}, {u'r', "1"}};
    listFocused();
    ws().work.settings.resolution = "125";
    for (const auto& [ch, length] : cases) {
        EXPECT_TRUE(form.keyPress(ch));
        EXPECT_EQ(melody().field(melody().lastRow(), Field::Length), length);
    }
    const int rows = melody().size();
    EXPECT_FALSE(form.keyPress(u'R'));
    EXPECT_EQ(melody().size(), rows);
}

// With neither a resolution nor a quarter note there is nothing to work a step out from. The key
// is refused before anything is written, so not even a start row appears.
TEST_F(ListCommands, NoteEntryWithoutTempo) {
    for (char16_t ch : {u'q', u'Q', u'w', u'W', u'e', u'E', u'r'}) {
        dialogs.clear();
        listFocused();
        EXPECT_FALSE(form.keyPress(ch));
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"先にテンポを計ってください"}));
        EXPECT_TRUE(melody().empty());
        EXPECT_EQ(ws().work.settings.resolution, "");
    }
    // Any text in "分解能=" will do.
    dialogs.clear();
    ws().work.settings.resolution = "x";
    EXPECT_TRUE(form.keyPress(u'r'));
    EXPECT_EQ(melody().size(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The limit counts the whole list, and reaching it exactly is allowed: 156 + 4 = 160 passes, while
// 156 + 8 = 164 is refused.
TEST_F(ListCommands, NoteEntryStopsAtTenBarsKeepingItsCommonSteps) {
    for (char16_t ch : {u'w', u'e'}) {
        // Puts the list back to 156 steps, so the second key is not added on top of the first.
        enterNotes({150, 6});
        listFocused();
        ws().work.settings.resolution = "125";
        EXPECT_TRUE(form.keyPress(ch));
        EXPECT_TRUE(dialogs.shown.empty());
    }
    dialogs.clear();
    enterNotes({150, 6});
    ws().work.settings.resolution.clear();
    ws().work.settings.quarterNoteMs = "600";
    // The key counts as consumed although no note was added, unlike the refusal for a missing
    // tempo.
    EXPECT_TRUE(form.keyPress(u'q'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"10小節数を越えてしまいます"}));
    EXPECT_EQ(melody().size(), 3);
    // 600 / 4 = 150 is stored before the length check, so a refused note still leaves the
    // resolution filled.
    EXPECT_EQ(ws().work.settings.resolution, "150");  // step 1 stays done
}

// Captured rows hold times but no lengths, so a note can't simply be appended to them. The whole
// capture, its start row included, gives way to a fresh start row and the new note.
TEST_F(ListCommands, NoteEntryReplacesAnUnanalysedCapture) {
    melody().replaceAll({MelodyRow{{"100", "", "", "", "", "", ""}},
                         MelodyRow{{"600", "500", "", "", "", "", ""}},
                         MelodyRow{{"900", "300", "", "", "", "", ""}}});
    listFocused();
    ws().work.settings.quarterNoteMs = "480";
    EXPECT_TRUE(form.keyPress(u'r'));
    ASSERT_EQ(melody().size(), 2);
    EXPECT_EQ(melody().row(0), (MelodyRow::startRow()));
    EXPECT_EQ(melody().field(1, Field::Length), "1");

    // A start row alone is kept and the note follows it.
    melody().replaceAll({MelodyRow{{"100", "", "", "", "", "", ""}}});
    EXPECT_TRUE(form.keyPress(u'r'));
    ASSERT_EQ(melody().size(), 2);
    // The captured time survives here, since there was no captured note row to throw away.
    EXPECT_EQ(melody().field(0, Field::Timing), "100");
}

// The selected row and all below it shift by one place; octave, name and number move while the
// lengths stay. With [ on row 2 of CDEF, the C of row 1 is overwritten and the last F remains as a
// duplicate. With ] the D of row 2 is the duplicate and the F falls off the end. The list never
// grows or shrinks.
TEST_F(ListCommands, MovePitchesUpAndDown) {
    pitches("CDEF");
    ws().list.marks.set(2, true);
    ws().list.marks.set(4, true);
    listFocused(2);
    EXPECT_TRUE(form.keyPress(u'['));
    EXPECT_EQ(names(), "DEFF");
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "62", "64", "65", "65"}));
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1", "2", "3", "4"}));
    EXPECT_TRUE(ws().list.marks.isMarked(1));
    EXPECT_TRUE(ws().list.marks.isMarked(3));
    // Marks move with the pitches. The last row keeps its mark as it keeps its pitch, so the one
    // mark on row 4 becomes two, on rows 3 and 4.
    EXPECT_TRUE(ws().list.marks.isMarked(4));
    EXPECT_FALSE(ws().list.marks.isMarked(2));
    EXPECT_TRUE(ws().changed);

    pitches("CDEF");
    // Drops the marks of the first half, which would otherwise blur what ] does to the mark on row
    // 2.
    ws().list.marks.clearAll();
    ws().list.marks.set(2, true);
    ws().changed = false;
    EXPECT_TRUE(form.keyPress(u']'));
    EXPECT_EQ(names(), "CDDE");
    // Here the mark moves on without leaving a copy, although the pitch in row 2 does stay.
    EXPECT_FALSE(ws().list.marks.isMarked(2));
    EXPECT_TRUE(ws().list.marks.isMarked(3));
    EXPECT_TRUE(ws().changed);
}

// Row 1 has no note row above to move into and row 4 none below, so these presses do nothing. Just
// ] on the start row explains itself with a message. The key is consumed in every case, and the
// changed flag stays down.
TEST_F(ListCommands, MoveGuards) {
    struct Case {
        char16_t ch;
        int selected;
        std::vector<std::string> messages;
    };
    const Case cases[] = {{u'[', 1, {}}, {u'[', 0, {}},  {u'[', -1, {}},
                          {u']', 4, {}}, {u']', -1, {}}, {u']', 0, {"ここでは操作できません"}}};
    for (const Case& c : cases) {
        dialogs.clear();
        pitches("CDEF");
        ws().changed = false;
        listFocused(c.selected);
        EXPECT_TRUE(form.keyPress(c.ch));
        EXPECT_EQ(names(), "CDEF");
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_FALSE(ws().changed);
    }
}

// f remembers the selected row as the source, and t copies the rows from there up to the one
// before the target, writing them from the target on. Source 2 and target 4 copy B and C over D
// and E. Source 2 and target 5 would copy B, C and D, but the list ends at row 6 and the D is
// dropped. Afterwards source, target and notice are reset.
TEST_F(ListCommands, BlockCopy) {
    struct Case {
        int target;
        std::string names;
    };
    for (const Case& c : {Case{4, "ABCBCF"}, Case{5, "ABCDBC"}}) {
        pitches("ABCDEF");
        listFocused(2);
        EXPECT_TRUE(form.keyPress(u'f'));
        EXPECT_EQ(ws().list.copySourceRow, 2);
        EXPECT_EQ(ws().view.status.notice, "COPY元2");
        ws().view.selectedRow = c.target;
        EXPECT_TRUE(form.keyPress(u't'));
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(ws().view.status.notice, "");
        EXPECT_EQ(ws().list.copySourceRow, -1);
        EXPECT_EQ(ws().list.copyTargetRow, -1);
        EXPECT_TRUE(ws().changed);
    }
    // Lengths travel with the pitches, timings do not; the bar roll follows.
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1", "2", "3", "4", "2", "3"}));
    // The lengths 1, 2, 3, 4, 2 and 3 fill 15 columns in alternating colours, so column 16 is the
    // first empty one.
    EXPECT_EQ(steps(16), "100111000011000.");
}

// The start row is no note, and after the last row no target could follow, so both are refused as
// a source.
TEST_F(ListCommands, CopySourceGuards) {
    pitches("ABCD");
    for (int selected : {0, 4}) {
        dialogs.clear();
        listFocused(selected);
        form.keyPress(u'f');
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"ここはコピー元に指定できません"}));
        EXPECT_EQ(ws().list.copySourceRow, -1);
    }
    listFocused(-1);
    form.keyPress(u'f');
    EXPECT_EQ(ws().list.copySourceRow, -1);

    // f, then f again, cancels.
    dialogs.clear();
    listFocused(2);
    form.keyPress(u'f');
    // The second f cancels even from a different row; it doesn't move the source there.
    ws().view.selectedRow = 3;
    form.keyPress(u'f');
    EXPECT_EQ(ws().list.copySourceRow, -1);
    EXPECT_EQ(ws().view.status.notice, "");
    EXPECT_TRUE(dialogs.shown.empty());
}

// The target must lie below the source, so an earlier row, the source itself and no row at all are
// refused alike. The source survives the refusal, and the user can pick another target without
// pressing f again.
TEST_F(ListCommands, CopyTargetGuards) {
    for (int target : {1, 2, -1}) {
        dialogs.clear();
        pitches("ABCD");
        listFocused(2);
        form.keyPress(u'f');
        ws().view.selectedRow = target;
        EXPECT_TRUE(form.keyPress(u't'));
        EXPECT_EQ(dialogs.texts(),
                  (std::vector<std::string>{"コピー元＜コピー先になっていません"}));
        EXPECT_EQ(ws().list.copySourceRow, 2);
        EXPECT_EQ(ws().list.copyTargetRow, target);
        EXPECT_EQ(names(), "ABCD");
        EXPECT_FALSE(ws().changed);
        // As the source is still set, the f of the next round would cancel it instead of setting
        // it.
        form.keyPress(u'f');  // cancel for the next case
    }
    // Without a copy source nothing is copied and nothing before row 0 is read.
    dialogs.clear();
    // An unset source is -1, which lies before row 3, so comparing source and target would not be
    // enough to stop this copy.
    listFocused(3);
    EXPECT_TRUE(form.keyPress(u't'));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("コピー元が指定されていません"), std::string::npos);
    EXPECT_EQ(names(), "ABCD");
    EXPECT_FALSE(ws().changed);
}

// The column is the lead-in rest plus all lengths before the row, plus 1. Row 3 gives 4 + 4 + 4 +
// 1 = 13. The start row goes to the same place as row 1, column 5.
TEST_F(ListCommands, LMovesTheBarRollCursor) {
    enterNotes({4, 4, 2});
    ws().phrase.leadInBoxes = {false, true, false, false};
    const std::pair<int, int> cases[] = {{3, 13}, {1, 5}, {0, 5}};
    for (const auto& [selected, column] : cases) {
        listFocused(selected);
        EXPECT_TRUE(form.keyPress(u'l'));
        EXPECT_EQ(ws().view.barRoll.currentColumn, column) << selected;
        EXPECT_EQ(ws().view.focus, Focus::BarRoll);
    }
    // Nothing selected, or an empty list: nothing.
    listFocused(-1);
    // A value no jump in this test would produce, so an unwanted move shows up.
    ws().view.barRoll.currentColumn = 7;
    form.keyPress(u'l');
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
    melody().clear();
    listFocused(0);
    form.keyPress(u'l');
    EXPECT_EQ(ws().view.barRoll.currentColumn, 7);

    // Beyond the last step of the bar roll.
    enterNotes({150, 5, 1});
    ws().phrase.leadInBoxes = {false, false, false, true};
    listFocused(3);
    form.keyPress(u'l');
    // 1 + 150 + 5 + 1 = 157 still lies on the roll; with a lead-in of 8 the same row would start
    // at 164, so the jump is refused and the focus stays on the list.
    EXPECT_EQ(ws().view.barRoll.currentColumn, 157);
    ws().phrase.leadInBoxes = {true, false, false, false};
    listFocused(3);
    form.keyPress(u'l');
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  "小節数が10を超えているので、移動できません\n解析をし直してください"}));
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
}

// A mark is not part of the melody, so toggling it must not count as an edit. Without a selected
// row the key is still consumed.
TEST_F(ListCommands, KTogglesTheMarkWithoutTheFlag) {
    enterNotes({4, 4});
    listFocused(2);
    form.keyPress(u'k');
    EXPECT_TRUE(ws().list.marks.isMarked(2));
    form.keyPress(u'k');
    EXPECT_FALSE(ws().list.marks.isMarked(2));
    EXPECT_FALSE(ws().changed);
    listFocused(-1);
    EXPECT_TRUE(form.keyPress(u'k'));
}

// The key just raises a request in the view; the pitch keeps its value until a choice is made.
TEST_F(ListCommands, IRequestsTheTranspositionMenu) {
    enterNotes({4});
    listFocused(1);
    EXPECT_TRUE(form.keyPress(u'i'));
    EXPECT_TRUE(ws().view.transposeMenuRequested);
    EXPECT_EQ(melody().field(1, Field::NoteNumber), "60");
}

// Both conditions are tried one at a time: w with the list focused on another page, then k on the
// right page with the focus elsewhere. Each key is left unconsumed and changes nothing.
TEST_F(ListCommands, ListBranchNeedsTheListOnTheMelodyPage) {
    enterNotes({4});
    ws().work.settings.resolution = "125";
    listFocused(1);
    ws().view.page = ws().view.mode = kSendMidiPage;
    EXPECT_FALSE(form.keyPress(u'w'));
    ws().view.page = ws().view.mode = kMelodyPage;
    ws().view.focus = Focus::Other;
    EXPECT_FALSE(form.keyPress(u'k'));
    EXPECT_EQ(melody().size(), 2);
    EXPECT_FALSE(ws().list.marks.isMarked(1));
}

// p goes round Tempo, Melody and Send MIDI and then back to Tempo, and it works even while the
// list has the focus.
TEST_F(ListCommands, GlobalKeysComeBeforeTheListBranch) {
    // p on each page: from Tempo the list is emptied without a question.
    enterNotes({4});
    ws().view.focus = Focus::MelodyList;
    form.keyPress(u'p');
    EXPECT_EQ(ws().view.page, kMelodyPage);
    EXPECT_TRUE(melody().empty());
    form.keyPress(u'p');
    // Fills the list again because the first p emptied it; the next p returns to Tempo and must
    // leave both rows alone.
    enterNotes({4});
    form.keyPress(u'p');
    EXPECT_EQ(ws().view.page, kTempoPage);
    EXPECT_EQ(melody().size(), 2);

    // m cycles only on the Melody page.
    form.keyPress(u'm');
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Melodyモードにしてください"}));
    listFocused();
    // From a half note the next press goes to the sixteenth.
    ws().phrase.minimumNote = NoteValue::Half;
    form.keyPress(u'm');
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Sixteenth);

    // In any other edit box p changes the mode; in the title or phrase name it is typed.
    ws().view.focus = Focus::Other;
    EXPECT_TRUE(form.keyPress(u'p'));
    EXPECT_EQ(ws().view.page, kSendMidiPage);
    for (Focus edit : {Focus::TitleEdit, Focus::PhraseNameEdit}) {
        ws().view.focus = edit;
        // The key is reported as not consumed, so it can reach the edit box as text, and the page
        // stays where it was.
        EXPECT_FALSE(form.keyPress(u'p'));
        EXPECT_EQ(ws().view.page, kSendMidiPage);
    }
}

}  // namespace
}  // namespace kavrel::testing
