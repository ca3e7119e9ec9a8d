/*
 * Moves the form between its Tempo, Melody and sendMIDI pages and checks when a move empties the
 * melody list, asks first or leaves the rows alone. A move arrives by the tab control, the radio
 * group or the p key, and the three don't treat the rows alike. Tests with rows read back the page
 * fields, the list and the questions recorded in dialogs; an answer has to be queued before the
 * move, because the question comes up during the call. The tests at the end set view fields by
 * hand and call idle(), which brings the status panel, help and highlight into line with them.
 */
#include <functional>

#include "FormFixture.h"
#include "PhraseSamples.h"

namespace kavrel::testing {
namespace {

class Modes : public FormFixture {
  public:
    // Writes the page before the call, so choosePage can't learn from view.page which page was
    // left; on a refusal the form has to put view.page back itself.
    void showTab(int page) {
        ws().view.page = page;  // the tab control has already switched
        form.choosePage(page);
    }
    void pressKey(char16_t ch) { form.keyPress(ch); }
    // Unlike showTab this leaves view.page alone: the form changes the page itself. The wrappers
    // are public because the lambdas below hold a Modes&, through which a derived test class may
    // not reach protected members.
    void chooseMode(int item) { form.chooseMode(item); }
};

TEST_F(Modes, LeavingTempoOnTheTabsClearsTheListWithoutAsking) {
    tapAt({100, 600});
    showTab(kMelodyPage);
    EXPECT_TRUE(melody().empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.mode, kMelodyPage);
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
    // The taps at 100 and 600 ms lie 500 ms apart; that quarter note, like the step counter,
    // outlives the rows it came from.
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "500");
    EXPECT_EQ(ws().stepCounter, 2u);
}

TEST_F(Modes, ReturningToTempoWithRowsAsks) {
    struct Case {
        const char* name;
        int from;
        bool yes;
        int pageAfter;
        int rowsAfter;
    } cases[] = {
        {"Melody, No", kMelodyPage, false, kMelodyPage, 3},
        {"Melody, Yes", kMelodyPage, true, kTempoPage, 0},
        {"sendMIDI, No", kSendMidiPage, false, kSendMidiPage, 3},
        {"sendMIDI, Yes", kSendMidiPage, true, kTempoPage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one form, and a Yes leaves it on Tempo, so each case sets the page it
        // starts from in every field that records it.
        ws().view.mode = ws().view.page = c.from;
        ws().view.currentPage = c.from;
        ws().view.previousPage = kTempoPage;
        // Two notes make three rows, one more than the notes. Each No case starts from an empty
        // list, since the Yes case before it cleared the rows, so its count of 3 is exact.
        enterNotes({4, 4});
        ws().phrase.name = "intro";
        ws().changed = true;
        dialogs.clear();
        dialogs.answer({c.yes});
        showTab(kTempoPage);
        // An ASSERT, since shown[0] is read next and would be out of range if nothing had been
        // asked.
        ASSERT_EQ(
            dialogs.texts(),
            (std::vector<std::string>{"Tempo切り替えの際、リストをクリアします\nいいですか？"}));
        EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);
        EXPECT_EQ(ws().view.page, c.pageAfter);
        EXPECT_EQ(ws().view.mode, c.pageAfter);
        EXPECT_EQ(ws().view.currentPage, c.pageAfter);
        // A refused move must not count as a move: previousPage keeps the Tempo value set above
        // instead of taking the page the user stayed on.
        EXPECT_EQ(ws().view.previousPage, c.yes ? c.from : kTempoPage);
        EXPECT_EQ(melody().size(), c.rowsAfter);
        EXPECT_EQ(ws().changed, !c.yes);
        // New phrase acts as in the mode left: only from Melody does it empty the phrase name.
        EXPECT_EQ(ws().phrase.name.empty(), c.yes && c.from == kMelodyPage);
    }
}

TEST_F(Modes, ReturningToTempoWithAnEmptyListAsksNothing) {
    showTab(kMelodyPage);
    showTab(kTempoPage);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.page, kTempoPage);
}

TEST_F(Modes, PCyclesThePagesAndClearsOnlyWhenLeavingTempo) {
    tapAt({100, 600});
    EXPECT_TRUE(form.keyPress(u'p'));
    EXPECT_EQ(ws().view.page, kMelodyPage);
    EXPECT_TRUE(melody().empty());
    // One note, so two rows. They are entered on Melody, after the clearing, and must survive both
    // p presses that follow.
    enterNotes({4});
    form.keyPress(u'p');
    EXPECT_EQ(ws().view.page, kSendMidiPage);
    form.keyPress(u'p');
    EXPECT_EQ(ws().view.page, kTempoPage);
    EXPECT_EQ(ws().view.mode, kTempoPage);
    EXPECT_EQ(melody().size(), 2);  // no question on the way back, rows stay
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
    EXPECT_EQ(ws().view.previousPage, kSendMidiPage);
}

TEST_F(Modes, TheRadioGroupRecordsThePageItShows) {
    enterNotes({4});
    ws().changed = true;
    form.chooseMode(kMelodyPage);
    EXPECT_EQ(ws().view.page, kMelodyPage);
    EXPECT_EQ(ws().view.currentPage, kMelodyPage);
    EXPECT_EQ(ws().view.previousPage, kTempoPage);
    // Melody is the page left, not Tempo: p keeps the melody.
    form.keyPress(u'p');
    EXPECT_EQ(ws().view.page, kSendMidiPage);
    EXPECT_EQ(melody().size(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Ways of moving between the pages that once emptied an edited melody without a word. A
// changed melody goes only after "クリアしていいですか？" answered Yes; No keeps it and
// puts the page back. The bar roll always shows the list.
TEST_F(Modes, AChangedMelodyIsNeverEmptiedWithoutAQuestion) {
    struct Case {
        const char* name;
        std::function<void(Modes&)> moves;
        bool asks;
        // Read only where asks is true; the cases without a question carry false as a filler.
        bool yes;
        int pageAfter;
        bool kept;
    };
    // From Melody the presses lead to sendMIDI, Tempo and Melody again. The first two keep the
    // rows; the third leaves Tempo with a changed melody and so brings the question, which is why
    // No ends on Tempo.
    auto pThreeTimes = [](Modes& t) {
        for (int i = 0; i < 3; ++i) {
            t.pressKey(u'p');
        }
    };
    const Case cases[] = {
        {"p, p, p from Melody, No", pThreeTimes, true, false, kTempoPage, true},
        {"p, p, p from Melody, Yes", pThreeTimes, true, true, kMelodyPage, false},
        {"Tempo tab, then the Melody tab, No",
         [](Modes& t) {
             // Going to Tempo by the radio group asks nothing and keeps the rows; the question
             // belongs to the tab change after it.
             t.chooseMode(kTempoPage);
             t.showTab(kMelodyPage);
         },
         true, false, kTempoPage, true},
        {"the sendMIDI tab after the radio group chose Melody",
         [](Modes& t) { t.showTab(kSendMidiPage); }, false, false, kSendMidiPage, true},
        {"p after the radio group chose Melody", [](Modes& t) { t.pressKey(u'p'); }, false, false,
         kSendMidiPage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tempo taps, then the radio group to Melody, a capture, its analysis and a pitch.
        tapAt({100, 600});
        form.chooseMode(kMelodyPage);
        // With a 500 ms quarter from the tempo taps, the gaps of 500, 250 and 250 ms are a quarter
        // and two eighths, so an eighth as the shortest note fits them.
        tapAt({1000, 1500, 1750, 2000});
        ws().phrase.minimumNote = NoteValue::Eighth;
        form.analyse();
        ws().view.focus = Focus::MelodyList;
        ws().view.selectedRow = 1;
        form.keyDown(kVkF8, 2100);
        // These two checks guard the comparisons below: with an unchanged melody no question would
        // be due, and with an empty bar roll "kept" and "emptied" would look the same.
        ASSERT_TRUE(ws().changed);
        const auto rows = melody().rows();
        const auto steps = ws().view.barRoll.steps;
        ASSERT_FALSE(steps[1].empty());
        dialogs.clear();
        if (c.asks) {
            dialogs.answer({c.yes});
        }
        c.moves(*this);
        EXPECT_EQ(dialogs.texts(), c.asks ? std::vector<std::string>{"クリアしていいですか？"}
                                          : std::vector<std::string>{});
        EXPECT_EQ(ws().view.page, c.pageAfter);
        EXPECT_EQ(ws().view.currentPage, c.pageAfter);
        if (c.kept) {
            EXPECT_EQ(melody().rows(), rows);
            EXPECT_EQ(ws().view.barRoll.steps, steps);
        } else {
            EXPECT_TRUE(melody().empty());
            EXPECT_TRUE(ws().view.barRoll.steps[1].empty());
        }
        // Puts the shared window state back by hand before the next case. Without it a melody kept
        // by No would be carried into the next case's taps; state that a move newly touches needs
        // resetting here too.
        melody().clear();
        ws().stepCounter = 0;
        ws().changed = false;
        ws().file = {};
        ws().list = {};
        ws().keyTarget = {};
        ws().output.playing = false;
        ws().view = {};
        ws().work.settings = {};
        ws().phrase = {};
        ws().keySending = {};
    }
}

TEST_F(Modes, LeavingTempoEmptiesAStoredMelodyAndItsBarRollSilently) {
    fillSampleWork(ws());
    // Storing the phrase is what sets this apart from the changed melody above: leaving Tempo may
    // then empty the list without a question.
    form.storePhraseAsNew();
    form.recallPhrase();
    EXPECT_EQ(ws().view.page, kMelodyPage);
    form.chooseMode(kTempoPage);
    ASSERT_FALSE(ws().view.barRoll.steps[3].empty());
    showTab(kMelodyPage);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(melody().empty());
    EXPECT_TRUE(ws().view.barRoll.steps[3].empty());
}

TEST_F(Modes, IdleRefreshFollowsTheFocusOnTheMelodyPage) {
    struct Case {
        Focus focus;
        const char* panel;
        bool listHelp, barRollHelp, highlight, bold;
    } cases[] = {
        {Focus::MelodyList, "LV ON GD OFF", true, false, true, false},
        {Focus::BarRoll, "LV OFF GD ON", false, true, false, true},
        {Focus::Other, "LV OFF GD OFF", false, false, false, false},
    };
    ws().view.page = kMelodyPage;
    // Each case starts from the indicators the one before it left on, so the later ones also show
    // that these are switched off again.
    for (const Case& c : cases) {
        ws().view.focus = c.focus;
        form.idle();
        EXPECT_EQ(ws().view.status.focus, c.panel);
        EXPECT_EQ(ws().view.listHelpVisible, c.listHelp);
        EXPECT_EQ(ws().view.barRollHelpVisible, c.barRollHelp);
        EXPECT_EQ(ws().view.listHighlighted, c.highlight);
        EXPECT_EQ(ws().view.barRollBold, c.bold);
    }
}

TEST_F(Modes, OtherPagesHideTheHelpButKeepThePanel) {
    ws().view.page = kMelodyPage;
    ws().view.focus = Focus::BarRoll;
    form.idle();
    // The focus stays on the bar roll; only the page differs between the two idle() calls, so what
    // goes off does so because of the page.
    ws().view.page = kSendMidiPage;
    form.idle();
    EXPECT_EQ(ws().view.status.focus, "LV OFF GD ON");
    EXPECT_TRUE(ws().view.barRollBold);
    EXPECT_FALSE(ws().view.barRollHelpVisible);
    EXPECT_FALSE(ws().view.listHelpVisible);
    EXPECT_FALSE(ws().view.listHighlighted);
}

TEST_F(Modes, ChangedShowsAndGoesAtTheNextIdleMoment) {
    form.idle();
    EXPECT_EQ(ws().view.status.changed, "");
    ws().changed = true;
    form.idle();
    EXPECT_EQ(ws().view.status.changed, "変更");
    ws().changed = false;
    form.idle();
    EXPECT_EQ(ws().view.status.changed, "");
}

}  // namespace
}  // namespace kavrel::testing
