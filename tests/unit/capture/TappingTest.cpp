#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class TempoTapping : public FormFixture {};
class MelodyCapture : public FormFixture {
  protected:
    void SetUp() override { ws().view.mode = ws().view.page = kMelodyPage; }
};

TEST_F(TempoTapping, WorkedExampleAveragesTheLastIntervals) {
    tapAt({1000});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" "}));
    EXPECT_EQ(ws().view.status.step, "Step 1");
    EXPECT_EQ(ws().work.settings.tempo, "0");

    tapAt({1500, 2010, 2490});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" ", "500", "510", "480"}));
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "496");
    EXPECT_EQ(ws().work.settings.tempo, "120");
    EXPECT_EQ(ws().view.status.step, "Step 4");
    EXPECT_EQ(ws().view.scrollToRow, 3);
    EXPECT_FALSE(ws().changed);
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
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "531");  // (1000 + 15 * 500) / 16, truncated
    tapAt({t += 500});
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "500");
    EXPECT_EQ(ws().work.settings.tempo, "120");
}

TEST_F(TempoTapping, TheTwoHundredFirstTapIsRefused) {
    for (uint32_t i = 0; i < 200; ++i) {
        tapAt({1000 + i * 400});
    }
    EXPECT_TRUE(dialogs.shown.empty());
    tapAt({999999});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Step数が200を超えました"}));
    EXPECT_EQ(melody().size(), 200);
    EXPECT_EQ(ws().stepCounter, 200u);
    EXPECT_EQ(ws().view.status.step, "Step 200");
}

TEST_F(TempoTapping, TimingsWrapPastTheSignedRange) {
    tapAt({2147483400u, 2147483900u, 2147484400u});
    EXPECT_EQ(column(Field::Timing),
              (std::vector<std::string>{"2147483400", "-2147483396", "-2147482896"}));
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" ", "500", "500"}));
    EXPECT_EQ(ws().work.settings.tempo, "120");
}

TEST_F(TempoTapping, TapsWithinOneTickShowNoTempo) {
    tapAt({700, 700});
    EXPECT_EQ(ws().work.settings.tempo, "0");
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "0");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TempoTapping, NothingIsRecordedWhileTheSendMidiPageIsShown) {
    ws().view.page = kSendMidiPage;  // mode still Tempo, page already moved
    tapAt({100});
    EXPECT_TRUE(melody().empty());
    EXPECT_EQ(ws().stepCounter, 0u);
}

// Tempo taps never join a melody: its intervals would count in the tempo, and the next note
// entry would meet rows without a length.
TEST_F(TempoTapping, AMelodyInTheListIsKeptUnlessTheUserAgreesToClearIt) {
    enterNotes({4, 8});
    ws().stepCounter = 7;
    const auto rows = melody().rows();
    dialogs.answer({false});
    tapAt({1600});
    EXPECT_EQ(melody().rows(), rows);
    EXPECT_EQ(ws().work.settings.tempo, "0");
    EXPECT_EQ(ws().stepCounter, 7u);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "クリアしていいですか？");
    EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);

    dialogs.answer({true});
    tapAt({2000});
    tapAt({2500});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{" ", "500"}));
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "500");
    EXPECT_EQ(ws().view.status.step, "Step 2");
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(MelodyCapture, FirstTapStartsACaptureAndMarksTheMelodyChanged) {
    tapAt({5000});
    EXPECT_EQ(melody().size(), 1);
    EXPECT_EQ(melody().row(0), (MelodyRow{{"5000", "", "", "", "", "", ""}}));
    EXPECT_TRUE(ws().changed);
    EXPECT_EQ(ws().view.status.step, "Step 1");
    tapAt({5480, 5730});
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "480", "250"}));
    EXPECT_EQ(ws().work.settings.tempo, "0");  // no tempo in Melody mode
}

TEST_F(MelodyCapture, ATempoListIsDiscardedWithoutAQuestion) {
    ws().view.mode = ws().view.page = kTempoPage;
    tapAt({100, 600, 1100});
    ws().view.mode = ws().view.page = kMelodyPage;
    tapAt({9000});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(column(Field::Timing), (std::vector<std::string>{"9000"}));
    EXPECT_EQ(ws().stepCounter, 4u);  // the counter goes on across modes
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "500");
}

// Answered Yes, the tap that asked starts the new capture: it is not lost.
TEST_F(MelodyCapture, AFinishedMelodyIsProtectedByAQuestion) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        enterNotes({4, 4});
        ws().stepCounter = 7;
        ws().changed = false;
        dialogs.clear();
        dialogs.answer({yes});
        tapAt({100});
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"クリアしていいですか？"}));
        EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);
        EXPECT_EQ(column(Field::Timing),
                  yes ? std::vector<std::string>{"100"} : std::vector<std::string>(3, "0"));
        EXPECT_EQ(ws().stepCounter, yes ? 8u : 7u);
        EXPECT_EQ(ws().changed, yes);
    }
    tapAt({350});  // the capture goes on without another question
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "250"}));
    EXPECT_EQ(dialogs.texts().size(), 1u);
}

TEST_F(MelodyCapture, AnUnanalysedCaptureIsContinued) {
    tapAt({1000, 1500});
    tapAt({4000});
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "500", "2500"}));
}

TEST_F(MelodyCapture, SendMidiModeRecordsNothing) {
    ws().view.mode = ws().view.page = kSendMidiPage;
    tapAt({100, 200});
    EXPECT_TRUE(melody().empty());
    EXPECT_FALSE(ws().changed);
    EXPECT_EQ(ws().stepCounter, 0u);
}

// Which Ctrl presses become taps. A press counts when Ctrl comes up, at the press's own time;
// another key while Ctrl is down makes a chord and withdraws the tap it started. A held Ctrl
// repeats its key-down, each repeat a tap of its own.
TEST_F(MelodyCapture, ACtrlPressIsATapUnlessAnotherKeyJoinsIt) {
    enum Kind { Down, Up, Other, Lost };
    struct Event {
        Kind kind;
        uint32_t tick = 0;
        int key = kVkOther;  // the other key
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<std::string> timings;
    };
    const Case cases[] = {
        {"press and release", {{Down, 100}, {Up}}, {"100"}},
        {"Ctrl+Z", {{Down, 100}, {Other, 180}, {Up}}, {}},
        {"Ctrl+A, then a tap", {{Down, 100}, {Other, 180}, {Up}, {Down, 700}, {Up}}, {"700"}},
        {"held and repeating",
         {{Down, 100}, {Down, 600}, {Down, 633}, {Up}},
         {"100", "600", "633"}},
        {"held, then a chord", {{Down, 100}, {Down, 600}, {Other, 620}, {Up}}, {"100"}},
        {"window left with Ctrl down", {{Down, 100}, {Lost}, {Up}}, {}},
        {"Ctrl+→", {{Down, 100}, {Other, 150, kVkRight}, {Up}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        melody().clear();
        for (const Event& e : c.events) {
            switch (e.kind) {
                case Down:
                    form.keyDown(kVkControl, e.tick);
                    break;
                case Up:
                    form.keyUp(kVkControl);
                    break;
                case Other:
                    form.keyDown(e.key, e.tick);
                    break;
                case Lost:
                    form.keyboardLost();
                    break;
            }
        }
        EXPECT_EQ(column(Field::Timing), c.timings);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// While Ctrl is down, characters and list keys belong to the control: Ctrl+→ lengthens no
// note and a letter typed with Ctrl runs no command.
TEST_F(MelodyCapture, KeysWithCtrlDownRunNoCommand) {
    enterNotes({4, 4});
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 1;
    form.keyDown(kVkControl, 100);
    form.keyDown(kVkRight, 150);
    EXPECT_FALSE(form.keyPress(u'p'));
    EXPECT_FALSE(form.keyPress(u'n'));
    form.keyUp(kVkControl);
    EXPECT_EQ(melody().field(1, Field::Length), "4");
    EXPECT_EQ(ws().view.page, kMelodyPage);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace kavrel::testing
