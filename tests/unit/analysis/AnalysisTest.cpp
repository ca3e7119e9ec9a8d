/*
 * Runs the melody analysis through the form, plus two of its helpers directly, and checks what
 * reaches the list, the settings, the bar roll, the focus and the dialogs. A test fills the list
 * with bare intervals, sets the minimum note or tempo it needs, and then analyses. The shortest
 * interval, divided according to the minimum note, gives the length of a sixteenth; each interval
 * becomes a correction in hundredths of that unit, and the correction is rounded to a length in
 * sixteenths. Lists, settings and dialogs persist within a test, so repeated runs capture afresh
 * and clear the dialogs where old messages would count.
 */
#include "FormFixture.h"
#include "analysis/Analysis.h"

namespace kavrel::testing {
namespace {

class Analysis : public FormFixture {
  protected:
    // A Melody-mode capture with the given intervals: timings and intervals only.
    void capture(std::initializer_list<const char*> intervals) {
        // Fields run timing, interval, correction, length, octave, pitch name, note number. Row 0
        // is the start row and has no interval, which is why each expected column begins with an
        // empty string. The empty lengths also mean that a first analysis asks no question.
        std::vector<MelodyRow> rows{MelodyRow{{"1000", "", "", "", "", "", ""}}};
        for (const char* interval : intervals) {
            rows.push_back(MelodyRow{{"0", interval, "", "", "", "", ""}});
        }
        melody().replaceAll(std::move(rows));
        ws().view.mode = ws().view.page = kMelodyPage;
    }
    void analyse(std::initializer_list<bool> answers = {}) {
        // Answers are queued before the call because the form asks while it runs. The check
        // afterwards fails if a queued answer was not used, so analyse({true}) also proves that
        // the question came up.
        dialogs.answer(answers);
        form.analyse();
        EXPECT_TRUE(dialogs.allAnswered());
    }
};

TEST_F(Analysis, WorkedExampleUnderBothMinimumNotes) {
    struct Case {
        int minimumNote;
        std::vector<std::string> corrections, lengths;
        const char* minimum;
    };
    // With a sixteenth as minimum note the unit is the shortest interval, 250: 480 * 100 / 250 =
    // 192, and (192 + 50) / 100 = 2. With an eighth the unit is 125, so 480 gives 384 and a length
    // of 4: corrections and lengths double while the minimum shown stays 250.
    const Case cases[] = {
        {0, {"", "192", "100", "298", "104"}, {"", "2", "1", "3", "1"}, "250"},
        {1, {"", "384", "200", "596", "208"}, {"", "4", "2", "6", "2"}, "250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimumNote);
        capture({"480", "250", "745", "260"});
        ws().phrase.minimumNote = noteValueAt(c.minimumNote);
        ws().work.settings.quarterNoteMs = "500";
        // Moved away from the list in each round, so the check below proves that the analysis
        // itself sets the focus.
        ws().view.focus = Focus::Other;
        analyse();
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(column(Field::Correction), c.corrections);
        EXPECT_EQ(column(Field::Length), c.lengths);
        EXPECT_EQ(column(Field::Octave), (std::vector<std::string>{"", "4", "4", "4", "4"}));
        EXPECT_EQ(column(Field::PitchName), (std::vector<std::string>{"", "C", "C", "C", "C"}));
        EXPECT_EQ(column(Field::NoteNumber),
                  (std::vector<std::string>{"", "60", "60", "60", "60"}));
        EXPECT_EQ(ws().work.settings.minimumInterval, c.minimum);
        // The resolution follows the tempo, 500 / 4 = 125, and not the unit, which is 250 in the
        // first case.
        EXPECT_EQ(ws().work.settings.resolution, "125");
        EXPECT_EQ(ws().view.focus, Focus::MelodyList);
        EXPECT_EQ(ws().view.barRoll.steps[1], "1");
        // The analysis rewrites rows but does not itself mark the melody as changed.
        EXPECT_FALSE(ws().changed);
    }
}

// The shortest interval is divided by the number of sixteenths in the note, dropping fractions:
// 250 / 4 gives 62 and 250 / 8 gives 31. The exception is an eighth under an eighth resolution,
// which stays at 250. The pairs in the loop, an index of -1 among them, have no entry and give an
// empty result.
TEST_F(Analysis, SixteenthLengthTable) {
    EXPECT_EQ(sixteenthLength(250, NoteValue::Sixteenth, NoteValue::Sixteenth), 250u);
    EXPECT_EQ(sixteenthLength(250, NoteValue::Eighth, NoteValue::Sixteenth), 125u);
    EXPECT_EQ(sixteenthLength(250, NoteValue::Eighth, NoteValue::Eighth), 250u);
    EXPECT_EQ(sixteenthLength(250, NoteValue::Quarter, NoteValue::Sixteenth), 62u);
    EXPECT_EQ(sixteenthLength(250, NoteValue::Half, NoteValue::Sixteenth), 31u);
    for (auto [note, resolution] : {std::pair{0, 1}, {2, 1}, {3, 3}, {0, 2}, {-1, 0}, {1, 2}}) {
        EXPECT_FALSE(sixteenthLength(250, noteValueAt(note), noteValueAt(resolution)))
            << note << "/" << resolution;
    }
}

TEST_F(Analysis, OneNoteAndHalvesRoundUp) {
    capture({"300"});
    analyse();
    EXPECT_EQ(column(Field::Correction), (std::vector<std::string>{"", "100"}));
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1"}));

    // 250 ms over a unit of 100 ms is a correction of 250: two and a half sixteenths round up.
    capture({"100", "250", "249"});
    // The second capture replaced the rows and their lengths, so no answer needs to be queued
    // here.
    analyse();
    EXPECT_EQ(column(Field::Correction), (std::vector<std::string>{"", "100", "250", "249"}));
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1", "3", "2"}));
}

TEST_F(Analysis, IntervalsCompareAndMultiplyAsUnsigned32Bit) {
    // "-1" is 4294967295 ms as the tick counter counts, so 200 stays the minimum; the product
    // with 100 wraps in 32 bits as the analysis has always computed it.
    capture({"-1", "200"});
    analyse();
    EXPECT_EQ(ws().work.settings.minimumInterval, "200");
    // The order matters: 4294967295 * 100 wraps to 4294967196 before the division, giving 21474835
    // and a length of 214748. A 64-bit product would give another correction.
    const uint32_t wrapped = 4294967295u * 100u / 200u;
    EXPECT_EQ(melody().field(1, Field::Correction), std::to_string(wrapped));
    EXPECT_EQ(melody().field(1, Field::Length), std::to_string((wrapped + 50u) / 100u));
}

// Without a tapped tempo (or one under 4 ms, whose sixteenth is 0 ms) the preview would sound
// every note for no time: the resolution is the sixteenth the analysis measured.
TEST_F(Analysis, NoTempoGivesLengthsAndTheMeasuredSixteenthAsResolution) {
    for (const char* quarter : {"0", "3"}) {
        capture({"200", "400"});
        ws().work.settings.quarterNoteMs = quarter;
        analyse();
        EXPECT_EQ(ws().work.settings.resolution, "200") << quarter;
        EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1", "2"})) << quarter;
    }
}

TEST_F(Analysis, LongMelodyIsCutToTenBarsKeepingTheFirstNote) {
    // 158 sixteenths in notes of 2, then a last note of 12: total 170.
    std::vector<std::string> intervals(79, "100");
    intervals.push_back("600");
    std::vector<MelodyRow> rows{MelodyRow{{"1000", "", "", "", "", "", ""}}};
    for (const auto& i : intervals) {
        rows.push_back(MelodyRow{{"0", i, "", "", "", "", ""}});
    }
    melody().replaceAll(rows);
    // An interval of 100 makes the unit 50, so 100 has the correction 200 and 600 has 1200.
    ws().phrase.minimumNote = NoteValue::Eighth;  // 100 ms is an eighth: lengths 2, ..., 2, 12
    analyse();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"解析:10小節数を超えました\n超えた部分を削除します"}));
    // The start row and 79 notes remain. Taking off the 12 brings 170 down to 158, within the 160
    // sixteenths of ten bars, so the cut stops there.
    EXPECT_EQ(melody().size(), 80);
    EXPECT_EQ(totalLength(melody()), 158);
    EXPECT_EQ(ws().view.barRoll.steps[158], "1");
    EXPECT_EQ(ws().view.barRoll.steps[159], "");

    // A first note beyond ten bars stays alone.
    capture({"17000", "100", "100"});
    ws().phrase.minimumNote = NoteValue::Sixteenth;
    analyse();
    EXPECT_EQ(melody().size(), 2);
    EXPECT_EQ(melody().field(1, Field::Length), "170");
}

// Whole notes go from the end while the given total exceeds 160: 180 - 10 = 170, then 170 - 20 =
// 150. No note is shortened to fill the bars exactly. In the second melody 200 is still too long
// once the 30 is gone, but the first note is kept. The caller passes the total, which must match
// the list.
TEST_F(Analysis, TenBarCutStopsAtOneSixtyOrAtTheFirstNote) {
    enterNotes({100, 50, 20, 10});
    cutToTenBars(melody(), 180);
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "100", "50"}));
    enterNotes({200, 30});
    cutToTenBars(melody(), 230);
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "200"}));
}

TEST_F(Analysis, NonNumericIntervalStopsBeforeAnyRowIsWritten) {
    // The shortest interval is searched over every row first, so that is where it fails.
    capture({"200", "400", "abc", "200"});
    analyse();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"3行目の間隔「abc」は整数ではありません"}));
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_EQ(ws().work.settings.minimumInterval, "");

    // On a re-analysis the rows keep what the last analysis wrote.
    dialogs.clear();
    capture({"200", "400", "200"});
    analyse();
    melody().setField(2, Field::Interval, "4x");
    analyse({true});
    // Only the last text is compared, because the question about re-analysing comes before the
    // error.
    EXPECT_EQ(dialogs.texts().back(), "2行目の間隔「4x」は整数ではありません");
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1", "2", "1"}));
    EXPECT_EQ(ws().work.settings.minimumInterval, "200");
}

// A re-analysis overwrites lengths edited by hand but fills in no default pitch where a row
// already has one. Row 1 returns from 7 to 1 by its interval of 250, and row 2 keeps its D, 74.
TEST_F(Analysis, ReanalysisAsksThenRestoresLengthsAndKeepsPitches) {
    capture({"250", "500"});
    analyse();
    melody().setField(1, Field::Length, "7");
    melody().setRow(2, MelodyRow{{"0", "500", "200", "2", "5", "D", "74"}});

    analyse({false});
    EXPECT_EQ(dialogs.shown.back().text, "再解析すると音符長が変更されます。いいですか？");
    EXPECT_EQ(dialogs.shown.back().defaultButton, UserDialogs::Default::Yes);
    EXPECT_EQ(melody().field(1, Field::Length), "7");

    // The refused run left the 7 in place, so the list still has lengths and the question is asked
    // again.
    analyse({true});
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "1", "2"}));
    EXPECT_EQ(column(Field::NoteNumber), (std::vector<std::string>{"", "60", "74"}));
    EXPECT_EQ(column(Field::PitchName), (std::vector<std::string>{"", "C", "D"}));
}

// Three ways to end before any row is written. They differ in their side effects: a list with only
// the start row still clears the bar roll and takes the focus, and intervals of 0 still update the
// minimum shown.
TEST_F(Analysis, EarlyStops) {
    analyse();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"音符がありません(解析)"}));

    // Only the start row: the message, then the bar roll is emptied and the list focused.
    dialogs.clear();
    capture({});
    ws().view.barRoll.steps[3] = "1";
    analyse();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"音符が足りません"}));
    EXPECT_EQ(ws().view.barRoll.steps[3], "");
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);

    // Notes entered by hand have intervals of 0: "min=" shows 0 and nothing is rewritten.
    dialogs.clear();
    ws().view.focus = Focus::Other;
    enterNotes({4, 3});
    // Entered notes already have lengths, so the question comes first even though there is nothing
    // to measure.
    analyse({true});
    EXPECT_EQ(ws().work.settings.minimumInterval, "0");
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "4", "3"}));
    EXPECT_EQ(column(Field::Correction), (std::vector<std::string>{"", "0", "0"}));
    // The bar roll shows successive notes alternately as 1 and 0. The second note covers columns 5
    // to 7, hence 0 in column 7.
    EXPECT_EQ(ws().view.barRoll.steps[7], "0");
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
}

// Both ways of having no usable unit: a quarter note under an eighth resolution has no table
// entry, and 7 / 8 is 0, which could not serve as a divisor. The refusal comes before rows,
// resolution and focus are touched.
TEST_F(Analysis, UndefinedOrZeroUnitIsRefusedAndChangesNoRow) {
    struct Case {
        int minimumNote, minimumResolution;
        const char* interval;
    };
    // A resolution item that only a phrase file can set; a half note of 7 ms gives 0 ms.
    for (const Case& c : {Case{2, 1, "300"}, Case{3, 0, "7"}}) {
        SCOPED_TRACE(c.interval);
        dialogs.clear();
        capture({c.interval, "600"});
        ws().phrase.minimumNote = noteValueAt(c.minimumNote);
        ws().work.settings.minimumResolution = noteValueAt(c.minimumResolution);
        // A value the analysis would not produce here, so an overwritten resolution would show.
        ws().work.settings.resolution = "99";
        ws().view.focus = Focus::Other;
        analyse();
        // Must be an ASSERT, since the lines below index the first dialog.
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_NE(dialogs.shown[0].text.find("解析できません"), std::string::npos);
        EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Message);
        EXPECT_EQ(column(Field::Correction), (std::vector<std::string>{"", "", ""}));
        EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "", ""}));
        EXPECT_EQ(column(Field::Octave), (std::vector<std::string>{"", "", ""}));
        EXPECT_EQ(ws().work.settings.resolution, "99");
        EXPECT_EQ(ws().view.focus, Focus::Other);
    }
}

// Choosing another minimum note does not recompute anything: lengths and the minimum stay empty
// until the next analysis.
TEST_F(Analysis, ChoosingTheMinimumNoteOnlyMovesTheFocus) {
    capture({"480", "250"});
    ws().view.focus = Focus::Other;
    form.chooseMinimumNote(2);
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Quarter);
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(ws().work.settings.minimumInterval, "");
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace kavrel::testing
