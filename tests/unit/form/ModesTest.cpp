#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class Modes : public FormFixture {
  protected:
    void showTab(int page) {
        values().page = page;  // the tab control has already switched
        form.pageControlChange(page);
    }
};

TEST_F(Modes, LeavingTempoOnTheTabsClearsTheListWithoutAsking) {
    tapAt({100, 600});
    showTab(kMelodyPage);
    EXPECT_TRUE(melody().empty());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(values().mode, kMelodyPage);
    EXPECT_EQ(values().focus, Focus::MelodyList);
    EXPECT_EQ(values().quarterNoteMs, "500");
    EXPECT_EQ(state().stepCounter, 2u);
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
        values().mode = values().page = c.from;
        state().currentPage = c.from;
        state().previousPage = kTempoPage;
        enterNotes({4, 4});
        values().phraseName = "intro";
        state().changed = true;
        dialogs.clear();
        dialogs.answer({c.yes});
        showTab(kTempoPage);
        ASSERT_EQ(
            dialogs.texts(),
            (std::vector<std::string>{"Tempo切り替えの際、リストをクリアします\nいいですか？"}));
        EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);
        EXPECT_EQ(values().page, c.pageAfter);
        EXPECT_EQ(values().mode, c.pageAfter);
        EXPECT_EQ(state().currentPage, c.pageAfter);
        EXPECT_EQ(state().previousPage, c.yes ? c.from : kTempoPage);
        EXPECT_EQ(melody().size(), c.rowsAfter);
        EXPECT_EQ(state().changed, !c.yes);
        // New phrase acts as in the mode left: only from Melody does it empty the phrase name.
        EXPECT_EQ(values().phraseName.empty(), c.yes && c.from == kMelodyPage);
    }
}

TEST_F(Modes, ReturningToTempoWithAnEmptyListAsksNothing) {
    showTab(kMelodyPage);
    showTab(kTempoPage);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(values().page, kTempoPage);
}

TEST_F(Modes, PCyclesThePagesAndClearsOnlyWhenLeavingTempo) {
    tapAt({100, 600});
    EXPECT_TRUE(form.keyPress(u'p'));
    EXPECT_EQ(values().page, kMelodyPage);
    EXPECT_TRUE(melody().empty());
    enterNotes({4});
    form.keyPress(u'p');
    EXPECT_EQ(values().page, kSendMidiPage);
    form.keyPress(u'p');
    EXPECT_EQ(values().page, kTempoPage);
    EXPECT_EQ(values().mode, kTempoPage);
    EXPECT_EQ(melody().size(), 2);  // no question on the way back, rows stay
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(values().focus, Focus::MelodyList);
    EXPECT_EQ(state().previousPage, kSendMidiPage);
}

TEST_F(Modes, TheRadioGroupMovesThePageButNotThePageRecord) {
    enterNotes({4});
    form.radioGroup1Click(kMelodyPage);
    EXPECT_EQ(values().page, kMelodyPage);
    EXPECT_EQ(melody().size(), 2);
    EXPECT_EQ(state().currentPage, kTempoPage);
    // The recorded page is still Tempo, so p leaves "Tempo" and clears.
    form.keyPress(u'p');
    EXPECT_EQ(values().page, kSendMidiPage);
    EXPECT_TRUE(melody().empty());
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
    values().page = kMelodyPage;
    for (const Case& c : cases) {
        values().focus = c.focus;
        form.idle();
        EXPECT_EQ(values().status[1], c.panel);
        EXPECT_EQ(values().listHelpVisible, c.listHelp);
        EXPECT_EQ(values().barRollHelpVisible, c.barRollHelp);
        EXPECT_EQ(values().listHighlighted, c.highlight);
        EXPECT_EQ(values().barRollBold, c.bold);
    }
}

TEST_F(Modes, OtherPagesHideTheHelpButKeepThePanel) {
    values().page = kMelodyPage;
    values().focus = Focus::BarRoll;
    form.idle();
    values().page = kSendMidiPage;
    form.idle();
    EXPECT_EQ(values().status[1], "LV OFF GD ON");
    EXPECT_TRUE(values().barRollBold);
    EXPECT_FALSE(values().barRollHelpVisible);
    EXPECT_FALSE(values().listHelpVisible);
    EXPECT_FALSE(values().listHighlighted);
}

TEST_F(Modes, ChangedShowsAndGoesAtTheNextIdleMoment) {
    form.idle();
    EXPECT_EQ(values().status[3], "");
    state().changed = true;
    form.idle();
    EXPECT_EQ(values().status[3], "変更");
    state().changed = false;
    form.idle();
    EXPECT_EQ(values().status[3], "");
}

}  // namespace
}  // namespace kavrel::testing
