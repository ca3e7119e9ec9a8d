/*
 * Checks how the melody list becomes the 160 coloured columns of the bar roll, at three levels:
 * the functions for lead-in, step lookup and grid geometry, the rebuild called directly on the
 * workspace, and the form commands around it. The tests set state through ws() and melody(), run
 * one operation, then read the steps back as one string next to the dialogs and the focus. Several
 * fill the roll with a known colour first, because a rebuild can stop partway and leave old cells
 * standing. Row 0 of the list is the start row, so notes begin at row 1.
 */
#include "FormFixture.h"
#include "MemorySettings.h"
#include "editing/BarRoll.h"
#include "editing/BarRollGeometry.h"

namespace kavrel::testing {
namespace {

class BarRoll : public FormFixture {
  protected:
    // Row 1 of the bar roll, columns 1 to 160, one character a step ('.' for an empty step).
    std::string steps() const {
        std::string shown;
        // Columns count from 1, so index 0 of the array is left out and position n of the string
        // is column n + 1.
        for (int c = 1; c <= 160; ++c) {
            const std::string& cell = form.workspace().view.barRoll.steps[c];
            shown += cell.empty() ? "." : cell;
        }
        return shown;
    }
    static std::string run(const std::string& text, int count) {
        std::string result;
        for (int i = 0; i < count; ++i) {
            result += text;
        }
        return result;
    }
    // Gives every column a known old colour, so that a cell the rebuild skipped can be told from
    // one it emptied.
    void fillSteps(const char* text) {
        for (int c = 1; c <= 160; ++c) {
            ws().view.barRoll.steps[c] = text;
        }
    }
};

// The boxes weigh 8, 4, 2 and 1 in array order and their sum is the rest in steps: first, third
// and fourth checked give 8 + 2 + 1 = 11.
TEST_F(BarRoll, LeadInRestAddsTheCheckedBoxes) {
    const std::pair<std::array<bool, 4>, int> cases[] = {
        {{false, false, false, false}, 0}, {{true, false, false, false}, 8},
        {{false, true, false, false}, 4},  {{false, false, true, false}, 2},
        {{false, false, false, true}, 1},  {{true, true, true, true}, 15},
        {{true, false, true, true}, 11}};
    for (const auto& [boxes, rest] : cases) {
        ws().phrase.leadInBoxes = boxes;
        EXPECT_EQ(leadInRest(ws().phrase), rest);
    }
}

// Notes are drawn after the lead-in rest in alternating colours, starting with "1", and columns
// past the last note are emptied. Drawing stops at column 160: with a rest of 15 and lengths 100
// and 60, the second note gets 160 - 115 = 45 columns. A note of length 0 draws nothing but still
// takes its turn in the alternation, so the notes on both sides of it come out as "1" and look
// like one.
TEST_F(BarRoll, RebuildCases) {
    struct Case {
        const char* name;
        std::array<bool, 4> leadIn;
        std::vector<int> lengths;
        std::string expected;
    };
    const std::array<bool, 4> none{}, eight{true, false, false, false};
    const std::array<bool, 4> fifteen{true, true, true, true};
    const Case cases[] = {
        {"lead-in 0", none, {4}, run("1", 4) + run(".", 156)},
        {"lead-in 8", eight, {4}, run(".", 8) + run("1", 4) + run(".", 148)},
        {"4-4-8", none, {4, 4, 8}, run("1", 4) + run("0", 4) + run("1", 8) + run(".", 144)},
        {"160 with lead-in 15", fifteen, {100, 60}, run(".", 15) + run("1", 100) + run("0", 45)},
        {"length 0 flips the parity", none, {2, 0, 2}, "1111" + run(".", 156)},
        {"start row only", none, {}, run(".", 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old "0" colour must be gone after each rebuild, which proves that the tail is
        // emptied and not just left alone.
        fillSteps("0");
        ws().phrase.leadInBoxes = c.leadIn;
        // The start row has to come first, since the rebuild takes its notes from row 1 on.
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        for (int length : c.lengths) {
            rows.push_back(MelodyRow::enteredNote(length));
        }
        melody().replaceAll(rows);
        rebuildBarRoll(ws().melody, ws().phrase, ws().view.barRoll, ws().dialogs);
        EXPECT_EQ(steps(), c.expected);
        EXPECT_TRUE(dialogs.shown.empty());
    }
    // A list without even a start row also empties the whole roll and shows no error here.
    fillSteps("1");
    melody().clear();
    rebuildBarRoll(ws().melody, ws().phrase, ws().view.barRoll, ws().dialogs);
    EXPECT_EQ(steps(), run(".", 160));
}

TEST_F(BarRoll, RowWithoutLengthStopsTheRebuildWhereItStands) {
    // Row 3 has no length: rows 1 and 2 are redrawn, the rest keeps its old colours.
    fillSteps("0");
    enterNotes({2, 3, 4, 1});
    melody().setField(3, Field::Length, "");
    rebuildBarRoll(ws().melody, ws().phrase, ws().view.barRoll, ws().dialogs);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"3行目が空(pianoroll)"}));
    // Column 6 on would be "." if the tail had been emptied; the old "0" shows that the rebuild
    // gave up at row 3 before clearing it.
    EXPECT_EQ(steps(), "11000" + run("0", 155));

    // An unanalysed capture, lead-in 4: columns 1 to 5 are emptied, the rest stays.
    dialogs.clear();
    fillSteps("1");
    ws().phrase.leadInBoxes = {false, true, false, false};
    melody().replaceAll(
        {MelodyRow{{"10", "", "", "", "", "", ""}}, MelodyRow{{"250", "240", "", "", "", "", ""}}});
    rebuildBarRoll(ws().melody, ws().phrase, ws().view.barRoll, ws().dialogs);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"1行目が空(pianoroll)"}));
    // The emptied part is one column longer than the lead-in rest of 4, although no note was
    // drawn.
    EXPECT_EQ(steps(), run(".", 5) + run("1", 155));

    // A length beyond the 160 columns still has its following rows checked.
    dialogs.clear();
    ws().phrase.leadInBoxes = {};
    // Row 1 alone fills the roll, so a loop that ended at column 160 would miss the empty length
    // in row 2.
    enterNotes({170, 1});
    melody().setField(2, Field::Length, "");
    rebuildBarRoll(ws().melody, ws().phrase, ws().view.barRoll, ws().dialogs);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"2行目が空(pianoroll)"}));
}

// Going through the form turns a length that can't be converted into a message naming the row and
// the text. The note before it is already drawn by then, so columns 1 and 2 keep their colour.
TEST_F(BarRoll, NonNumericLengthFailsThroughTheForm) {
    enterNotes({2, 2});
    melody().setField(2, Field::Length, "x");
    ws().view.mode = ws().view.page = kMelodyPage;
    form.redrawBarRoll();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"2行目の音符長「x」は整数ではありません"}));
    EXPECT_EQ(steps().substr(0, 3), "11.");
}

// Steps count from 0 here, unlike the columns, and leave out the lead-in. A list without notes
// gives -1. With lengths 4, 2 and 3, row 1 holds steps 0 to 3, row 2 steps 4 and 5, and row 3
// steps 6 to 8. Any later step tested gives 4, one past the last row, so a caller must check the
// result before using it as an index.
TEST_F(BarRoll, RowAtStep) {
    melody().replaceAll({MelodyRow::startRow()});
    EXPECT_EQ(rowAtStep(melody(), 0), -1);
    melody().clear();
    EXPECT_EQ(rowAtStep(melody(), 5), -1);

    enterNotes({4, 2, 3});
    const std::pair<int, int> cases[] = {{0, 1}, {3, 1}, {4, 2}, {5, 2},
                                         {6, 3}, {8, 3}, {9, 4}, {100, 4}};
    for (const auto& [step, row] : cases) {
        EXPECT_EQ(rowAtStep(melody(), step), row) << step;
    }
    // Step 0 is the first note whatever its length says.
    enterNotes({0, 2});
    EXPECT_EQ(rowAtStep(melody(), 0), 1);
    EXPECT_EQ(rowAtStep(melody(), 1), 2);
}

TEST_F(BarRoll, GeometryOfTheGrid) {
    using namespace barroll;
    EXPECT_EQ(fillFor(1, "1"), Fill::SkyBlue);
    EXPECT_EQ(fillFor(1, "0"), Fill::MoneyGreen);
    EXPECT_EQ(fillFor(1, ""), Fill::White);
    // A "-" cell has a fill of its own, distinct from the white of an empty cell.
    EXPECT_EQ(fillFor(1, "-"), Fill::Rest);
    EXPECT_EQ(fillFor(0, "1"), Fill::None);
    EXPECT_EQ(kavrel::beatsPerBar(TimeSignature::ThreeFour), 3);
    EXPECT_EQ(kavrel::beatsPerBar(TimeSignature::FourFour), 4);
    // Without a time signature the bars are drawn as in four-four.
    EXPECT_EQ(kavrel::beatsPerBar(std::nullopt), 4);
    std::vector<int> beatStarts, bars4, bars3;
    // Starts at 0 to show that column 0 begins no bar, and repeats each column for row 0, which
    // has no beat or bar starts at all.
    for (int c = 0; c <= 160; ++c) {
        if (startsBeat(c, 1)) {
            beatStarts.push_back(c);
        }
        if (startsBar(c, 1, 4)) {
            bars4.push_back(c);
        }
        if (startsBar(c, 1, 3)) {
            bars3.push_back(c);
        }
        EXPECT_FALSE(startsBeat(c, 0) || startsBar(c, 0, 4));
    }
    EXPECT_EQ(beatStarts.size(), 40u);
    // A beat is 4 columns wide, so the 40th starts at 1 + 39 * 4 = 157.
    EXPECT_EQ(beatStarts.back(), 157);
    EXPECT_EQ(bars4, (std::vector<int>{1, 17, 33, 49, 65, 81, 97, 113, 129, 145}));
    // Three beats make 12 columns, which doesn't divide 160: thirteen full bars end at column 156
    // and a fourteenth starts at 157 with just 4 columns left.
    EXPECT_EQ(bars3.size(), 14u);
    EXPECT_EQ(bars3[1], 13);
    EXPECT_EQ(bars3.back(), 157);
    EXPECT_EQ(cursorTop(0, 24), 12);
    EXPECT_EQ(cursorTop(10, 33), 21);
}

TEST_F(BarRoll, RedrawButton) {
    // With no note row it does nothing at all, not even move the focus.
    fillSteps("1");
    ws().view.focus = Focus::MelodyList;
    // Called directly, the rebuild would empty the roll for this list; the check for a note row
    // belongs to the form command, which returns before touching it.
    melody().replaceAll({MelodyRow::startRow()});
    form.redrawBarRoll();
    EXPECT_EQ(steps(), run("1", 160));
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);

    // The lead-in rest shows after the next redraw.
    enterNotes({4});
    ws().phrase.leadInBoxes = {false, false, true, false};
    form.redrawBarRoll();
    EXPECT_EQ(steps(), ".." + run("1", 4) + run(".", 154));
    EXPECT_EQ(ws().view.focus, Focus::BarRoll);
}

TEST_F(BarRoll, TimeSignatureSetsTheBeatsAndKeepsTheHeader) {
    MemorySettings settings;
    form.create(settings);
    // A reference, so each check below sees the cells as the latest choice left them.
    const BarRollCells& cells = ws().view.barRoll;
    form.chooseTimeSignature(0);
    EXPECT_EQ(cells.header[0], "3");
    EXPECT_EQ(cells.beatsPerBar, 3);
    // Beat 40 starts at column 157. Joining the two cells checks the number without depending on
    // how its digits are split between them.
    EXPECT_EQ(cells.header[157] + cells.header[158], "40");
    form.chooseTimeSignature(-1);  // no time signature: the bars stay
    EXPECT_EQ(cells.header[0], "3");
    EXPECT_EQ(cells.beatsPerBar, 3);
    form.chooseTimeSignature(1);
    EXPECT_EQ(cells.header[0], "4");
    EXPECT_EQ(cells.beatsPerBar, 4);
}

}  // namespace
}  // namespace kavrel::testing
