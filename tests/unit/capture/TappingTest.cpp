#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class TempoTapping : public FormFixture {};
class MelodyCapture : public FormFixture {
  protected:
    void SetUp() override { values().mode = values().page = kMelodyPage; }
};

TEST_F(TempoTapping, WorkedExampleAveragesTheLastIntervals) {
    tapAt({1000});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" "}));
    EXPECT_EQ(values().status[0], "Step 1");
    EXPECT_EQ(values().tempo, "0");

    tapAt({1500, 2010, 2490});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" ", "500", "510", "480"}));
    EXPECT_EQ(values().quarterNoteMs, "496");
    EXPECT_EQ(values().tempo, "120");
    EXPECT_EQ(values().status[0], "Step 4");
    EXPECT_EQ(values().scrollToRow, 3);
    EXPECT_FALSE(state().changed);
}

TEST_F(TempoTapping, OnlyTheLastSixteenIntervalsCount) {
    // The first interval is long; it counts with 17 taps and drops out with 18.
    uint32_t t = 0;
    tapAt({t});
    tapAt({t += 1000});
    for (int i = 0; i < 15; ++i) {
        tapAt({t += 500});
    }
    EXPECT_EQ(melody().size(), 17);
    EXPECT_EQ(values().quarterNoteMs, "531");  // (1000 + 15 * 500) / 16, truncated
    tapAt({t += 500});
    EXPECT_EQ(values().quarterNoteMs, "500");
    EXPECT_EQ(values().tempo, "120");
}

TEST_F(TempoTapping, TheTwoHundredFirstTapIsRefused) {
    for (uint32_t i = 0; i < 200; ++i) {
        tapAt({1000 + i * 400});
    }
    EXPECT_TRUE(dialogs.shown.empty());
    tapAt({999999});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Step数が200を超えました"}));
    EXPECT_EQ(melody().size(), 200);
    EXPECT_EQ(state().stepCounter, 200u);
    EXPECT_EQ(values().status[0], "Step 200");
}

TEST_F(TempoTapping, TimingsWrapPastTheSignedRange) {
    tapAt({2147483400u, 2147483900u, 2147484400u});
    EXPECT_EQ(column(Field::Timing),
              (std::vector<std::string>{"2147483400", "-2147483396", "-2147482896"}));
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" ", "500", "500"}));
    EXPECT_EQ(values().tempo, "120");
}

TEST_F(TempoTapping, TapsWithinOneTickShowNoTempo) {
    tapAt({700, 700});
    EXPECT_EQ(values().tempo, "0");
    EXPECT_EQ(values().quarterNoteMs, "0");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TempoTapping, NothingIsRecordedWhileTheSendMidiPageIsShown) {
    values().page = kSendMidiPage;  // mode still Tempo, page already moved
    tapAt({100});
    EXPECT_TRUE(melody().empty());
    EXPECT_EQ(state().stepCounter, 0u);
}

// Tempo taps never join a melody: its intervals would count in the tempo, and the next note
// entry would meet rows without a length.
TEST_F(TempoTapping, AMelodyInTheListIsKeptUnlessTheUserAgreesToClearIt) {
    enterNotes({4, 8});
    state().stepCounter = 7;
    const auto rows = melody().rows();
    dialogs.answer({false});
    tapAt({1600});
    EXPECT_EQ(melody().rows(), rows);
    EXPECT_EQ(values().tempo, "0");
    EXPECT_EQ(state().stepCounter, 7u);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "クリアしていいですか？");
    EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);

    dialogs.answer({true});
    tapAt({2000});
    tapAt({2500});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" ", "500"}));
    EXPECT_EQ(values().quarterNoteMs, "500");
    EXPECT_EQ(values().status[0], "Step 2");
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(MelodyCapture, FirstTapStartsACaptureAndMarksTheMelodyChanged) {
    tapAt({5000});
    EXPECT_EQ(melody().size(), 1);
    EXPECT_EQ(melody().row(0), (MelodyRow{{"5000", "", "", "", "", "", ""}}));
    EXPECT_TRUE(state().changed);
    EXPECT_EQ(values().status[0], "Step 1");
    tapAt({5480, 5730});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "480", "250"}));
    EXPECT_EQ(values().tempo, "0");  // no tempo in Melody mode
}

TEST_F(MelodyCapture, ATempoListIsDiscardedWithoutAQuestion) {
    values().mode = values().page = kTempoPage;
    tapAt({100, 600, 1100});
    values().mode = values().page = kMelodyPage;
    tapAt({9000});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(column(Field::Timing), (std::vector<std::string>{"9000"}));
    EXPECT_EQ(state().stepCounter, 4u);  // the counter goes on across modes
    EXPECT_EQ(values().quarterNoteMs, "500");
}

TEST_F(MelodyCapture, AFinishedMelodyIsProtectedByAQuestion) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        enterNotes({4, 4});
        state().stepCounter = 7;
        state().changed = false;
        dialogs.clear();
        dialogs.answer({yes});
        tapAt({100});
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"クリアしていいですか？"}));
        EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);
        EXPECT_EQ(melody().size(), yes ? 0 : 3);
        EXPECT_EQ(state().stepCounter, 7u);
        EXPECT_FALSE(state().changed);
    }
    tapAt({200});  // the next tap starts the new capture
    EXPECT_EQ(column(Field::Timing), (std::vector<std::string>{"200"}));
}

TEST_F(MelodyCapture, AnUnanalysedCaptureIsContinued) {
    tapAt({1000, 1500});
    tapAt({4000});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "500", "2500"}));
}

TEST_F(MelodyCapture, SendMidiModeRecordsNothing) {
    values().mode = values().page = kSendMidiPage;
    tapAt({100, 200});
    EXPECT_TRUE(melody().empty());
    EXPECT_FALSE(state().changed);
    EXPECT_EQ(state().stepCounter, 0u);
}

}  // namespace
}  // namespace kavrel::testing
