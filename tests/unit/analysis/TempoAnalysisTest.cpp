// "テンポで解析" through the form: the steps of "解析" with the tempo's sixteenth as the unit.
#include "FormFixture.h"
#include "analysis/Analysis.h"

namespace kavrel::testing {
namespace {

class TempoAnalysis : public FormFixture {
  protected:
    // A Melody-mode capture with the given intervals: timings and intervals only.
    void capture(const std::vector<std::string>& intervals) {
        std::vector<MelodyRow> rows{MelodyRow{{"1000", "", "", "", "", "", ""}}};
        for (const std::string& interval : intervals) {
            rows.push_back(MelodyRow{{"0", interval, "", "", "", "", ""}});
        }
        melody().replaceAll(std::move(rows));
        ws().view.mode = ws().view.page = kMelodyPage;
    }
    void analyse(std::initializer_list<bool> answers = {}) {
        dialogs.answer(answers);
        form.analyseByTempo();
        EXPECT_TRUE(dialogs.allAnswered());
    }
};

TEST_F(TempoAnalysis, LengthsComeFromTheTappedQuarterNote) {
    // Eighths, quarters and a half at 100 bpm, tapped a little early or late.
    capture({"325", "276", "618", "290", "2372"});
    ws().work.settings.quarterNoteMs = "600";
    ws().phrase.minimumNote = NoteValue::Half;  // the minimum note plays no part
    ws().view.focus = Focus::Other;
    analyse();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(column(Field::Correction),
              (std::vector<std::string>{"", "216", "184", "412", "193", "1581"}));
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", "2", "2", "4", "2", "16"}));
    EXPECT_EQ(column(Field::NoteNumber),
              (std::vector<std::string>{"", "60", "60", "60", "60", "60"}));
    EXPECT_EQ(ws().work.settings.minimumInterval, "276");
    EXPECT_EQ(ws().work.settings.resolution, "150");
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
    EXPECT_EQ(ws().view.barRoll.steps[1], "1");
    EXPECT_EQ(ws().view.barRoll.steps[3], "0");
    EXPECT_EQ(ws().view.barRoll.steps[26], "1");
    EXPECT_EQ(ws().view.barRoll.steps[27], "");
}

TEST_F(TempoAnalysis, WithoutATempoItSaysSoAndChangesNothing) {
    for (const char* quarter : {"0", "3"}) {
        SCOPED_TRACE(quarter);
        dialogs.clear();
        // An analysed melody: even the question before a re-analysis is not asked.
        capture({"300", "600"});
        melody().setRow(1, MelodyRow{{"0", "300", "200", "2", "5", "D", "74"}});
        const std::vector<MelodyRow> before = melody().rows();
        ws().work.settings.quarterNoteMs = quarter;
        ws().work.settings.minimumInterval = "min";
        ws().work.settings.resolution = "99";
        ws().view.focus = Focus::Other;
        analyse();
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"先にテンポを計測してください"}));
        EXPECT_EQ(melody().rows(), before);
        EXPECT_EQ(ws().work.settings.minimumInterval, "min");
        EXPECT_EQ(ws().work.settings.resolution, "99");
        EXPECT_EQ(ws().view.focus, Focus::Other);
    }
    // With no notes at all, the missing tempo is what the user has to do first.
    dialogs.clear();
    melody().clear();
    analyse();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"先にテンポを計測してください"}));
}

TEST_F(TempoAnalysis, AsksBeforeReanalysingAndCutsToTenBarsAsAnalysisDoes) {
    // Twenty quarter notes at 120 bpm: 80 sixteenths, then a 96-sixteenth note beyond the
    // tenth bar.
    std::vector<std::string> intervals(20, "510");
    intervals.push_back("12000");
    capture(intervals);
    ws().work.settings.quarterNoteMs = "500";
    analyse();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"解析:10小節数を超えました\n超えた部分を削除します"}));
    EXPECT_EQ(melody().size(), 21);
    EXPECT_EQ(totalLength(melody()), 80);

    dialogs.clear();
    melody().setField(1, Field::Length, "7");
    analyse({false});
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"再解析すると音符長が変更されます。いいですか？"}));
    EXPECT_EQ(melody().field(1, Field::Length), "7");
    analyse({true});
    EXPECT_EQ(melody().field(1, Field::Length), "4");
}

}  // namespace
}  // namespace kavrel::testing
