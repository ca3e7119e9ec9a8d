/*
 * Presses Delete on a row of the list and checks that what remains keeps its place in time. A
 * removed tap's interval passes to the row after it; in an analysed melody the removed note's
 * length also passes on, to the note before it or, for the first note, to the next, and the bar
 * roll is rebuilt. State that refers to rows by index, namely the selection, the marks and the
 * copy source, has to follow the removal. The last tests cover when the key does nothing and when
 * it fails without touching the list.
 */
#include "FormFixture.h"
#include "editing/BarRoll.h"

namespace kavrel::testing {
namespace {

class DeleteKey : public FormFixture {
  protected:
    void onMelodyPage() {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
    }
    // Leaves mode and focus as the test set them, so it also serves the cases where the key must
    // be ignored.
    void deleteRow(int row) {
        ws().view.selectedRow = row;
        form.keyDown(kVkDelete, 9000);
    }
    // Where each note row starts in the bar roll, in sixteenths after the lead-in rest.
    std::vector<int> starts() const {
        // The column includes the start row, whose length is empty and would make stoi throw, so
        // the sum begins at row 1. Lengths 4, 1, 3, 4 give starts 0, 4, 5, 8.
        const auto lengths = column(Field::Length);
        std::vector<int> result;
        int start = 0;
        for (std::size_t row = 1; row < lengths.size(); ++row) {
            result.push_back(start);
            start += std::stoi(lengths[row]);
        }
        return result;
    }
    // An analysed melody: note number, length and the tap timing of each note row.
    void analysed(std::vector<std::pair<int, int>> notes) {
        std::vector<MelodyRow> rows{MelodyRow{{"10000", "", "", "", "", "", ""}}};
        int tick = 10000;
        // A sixteenth is 125 ms here, and a row's time is the end of its note: a first note of
        // length 4 gets 10500 and an interval of 500.
        for (const auto& [note, length] : notes) {
            tick += 125 * length;
            rows.push_back(MelodyRow{{std::to_string(tick), std::to_string(125 * length),
                                      std::to_string(100 * length), std::to_string(length), "4",
                                      "C", std::to_string(note)}});
        }
        melody().replaceAll(std::move(rows));
    }
};

// A bounce 90 ms after the second tap: deleting it gives the next row the whole interval and
// leaves every other tap at its time.
TEST_F(DeleteKey, AStrayTapGoesAndEveryLaterTapKeepsItsTime) {
    onMelodyPage();
    tapAt({1000, 1500, 1590, 2000, 2600});
    deleteRow(2);
    EXPECT_EQ(column(Field::Timing), (std::vector<std::string>{"1000", "1500", "2000", "2600"}));
    // The 90 ms of the removed tap and the 410 ms after it add up to 500.
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "500", "500", "600"}));
    // The index stays, so the row that followed the deleted one is now selected.
    EXPECT_EQ(ws().view.selectedRow, 2);
    EXPECT_TRUE(ws().changed);
    EXPECT_TRUE(dialogs.shown.empty()) << "an unanalysed capture has no bar roll to rebuild";

    // The last tap too: the selection moves up to the row that is last now.
    deleteRow(3);
    EXPECT_EQ(column(Field::Timing), (std::vector<std::string>{"1000", "1500", "2000"}));
    EXPECT_EQ(ws().view.selectedRow, 2);
}

TEST_F(DeleteKey, AnAnalysedNoteGivesItsLengthToTheNoteBeforeSoLaterNotesKeepTheirPlaces) {
    struct Case {
        const char* name;
        int row;
        std::vector<std::string> lengths, notes, intervals;
    };
    // Length and interval can go to different rows. Without row 2, its length 1 makes the first
    // note 5, while its 125 ms make the next interval 375 + 125 = 500. Without the last row, its
    // length 4 goes back (3 + 4 = 7) and its interval simply goes.
    const Case cases[] = {
        {"a middle note",
         2,
         {"", "5", "3", "4"},
         {"", "60", "62", "63"},
         {"", "500", "500", "500"}},
        {"the first note: its length goes to the next",
         1,
         {"", "5", "3", "4"},
         {"", "61", "62", "63"},
         {"", "625", "375", "500"}},
        {"the last note",
         4,
         {"", "4", "1", "7"},
         {"", "60", "61", "62"},
         {"", "500", "125", "375"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onMelodyPage();
        ws().phrase.leadInBoxes = {false, false, true, false};  // the notes start at column 3
        analysed({{60, 4}, {61, 1}, {62, 3}, {63, 4}});
        // Read before the deletion: 4 + 1 + 3 = 8.
        const auto lastStart = starts().back();
        deleteRow(c.row);
        EXPECT_EQ(column(Field::Length), c.lengths);
        EXPECT_EQ(column(Field::NoteNumber), c.notes);
        EXPECT_EQ(column(Field::Interval), c.intervals);
        // With the last note gone, the final start belongs to another note, so the comparison only
        // holds for the other cases.
        if (c.row != 4) {
            EXPECT_EQ(starts().back(), lastStart);
        }
        EXPECT_EQ(totalLength(melody()), 12);
        // The bar roll is rebuilt: a rest of two, then notes of the new lengths in turn.
        const auto& steps = ws().view.barRoll.steps;
        // Columns count from 1: the lead-in fills 1 and 2, and the first note begins at 3.
        EXPECT_EQ(steps[2], "");
        EXPECT_EQ(steps[3], "1");
        const int firstLength = std::stoi(c.lengths[1]);
        // The first note's last column, then the first of the second note: with length 5, columns
        // 7 and 8.
        EXPECT_EQ(steps[static_cast<std::size_t>(2 + firstLength)], "1");
        EXPECT_EQ(steps[static_cast<std::size_t>(3 + firstLength)], "0");
        // Two columns of lead-in and twelve of notes end at 14.
        EXPECT_EQ(steps[14], "1");  // the last of three notes
        EXPECT_EQ(steps[15], "");
    }
}

TEST_F(DeleteKey, MarksMoveWithTheirRowsAndACopySourceBeyondIsForgotten) {
    onMelodyPage();
    enterNotes({1, 2, 3, 4});
    ws().list.marks.set(1, true);
    ws().list.marks.set(3, true);
    // Beyond the row to be deleted, so this index would point at another note afterwards.
    ws().list.copySourceRow = 3;
    ws().view.status.notice = "COPY元3";
    deleteRow(2);
    EXPECT_TRUE(ws().list.marks.isMarked(1));
    // The mark set on row 3, moved up by one.
    EXPECT_TRUE(ws().list.marks.isMarked(2));
    EXPECT_FALSE(ws().list.marks.isMarked(3));
    EXPECT_EQ(ws().list.copySourceRow, -1);
    EXPECT_EQ(ws().view.status.notice, "");

    ws().list.copySourceRow = 1;
    deleteRow(2);
    EXPECT_EQ(ws().list.copySourceRow, 1) << "a copy source before the row stays";
}

TEST_F(DeleteKey, OnlyANoteRowOfTheFocusedListInMelodyModeGoes) {
    struct Case {
        const char* name;
        int mode, selected;
        Focus focus;
    };
    const Case cases[] = {
        {"the start row", kMelodyPage, 0, Focus::MelodyList},
        {"no row", kMelodyPage, -1, Focus::MelodyList},
        {"Tempo mode", kTempoPage, 1, Focus::MelodyList},
        {"the bar roll focused", kMelodyPage, 1, Focus::BarRoll},
        {"the phrase name box focused", kMelodyPage, 1, Focus::PhraseNameEdit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case: a start row and two notes, hence the size of 3 below.
        enterNotes({4, 4});
        ws().view.mode = ws().view.page = c.mode;
        ws().view.focus = c.focus;
        deleteRow(c.selected);
        EXPECT_EQ(melody().size(), 3);
        EXPECT_FALSE(ws().changed);
    }
}

TEST_F(DeleteKey, AnIntervalThatIsNoNumberIsReportedAndTheListStaysWhole) {
    onMelodyPage();
    tapAt({1000, 1500, 1590, 2000});
    // Row 3 has to take over row 2's interval, so this text must be read as a number during the
    // deletion.
    melody().setField(3, Field::Interval, "abc");
    // Taken after the bad text is in, so the comparison covers that field too.
    const auto before = melody().rows();
    deleteRow(2);
    EXPECT_EQ(melody().rows(), before);
    // Stops the test if no box came up, since the next line reads the first one.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
}

}  // namespace
}  // namespace kavrel::testing
