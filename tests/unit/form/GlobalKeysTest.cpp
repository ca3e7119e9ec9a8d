#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class GlobalKeys : public FormFixture {
  protected:
    // A work in progress on the Melody page, with every value a reset may touch.
    void fillWork() {
        values().mode = values().page = kMelodyPage;
        state().currentPage = kMelodyPage;
        state().previousPage = kTempoPage;
        enterNotes({4, 4});
        values().tempo = "120";
        values().quarterNoteMs = "500";
        values().minimumInterval = "250";
        values().resolution = "125";
        values().minimumNote = 2;
        values().minimumResolution = 1;
        values().leadInBoxes = {true, false, true, false};
        values().timeSignature = 0;
        values().accidentals = 0;
        values().title = "sample";
        values().phraseName = "intro";
        values().filePath = "/music/";
        values().startBar = "3";
        values().keyTiming = "250";
        values().barRoll.steps[5] = "1";
        ws().phrases.clear();
        ws().phrases.append(Phrase{"intro", {"MINIMUMONPU"}});
        state().stepCounter = 9;
        state().changed = true;
        state().unsaved = true;
        state().marks.set(3, true);
        state().copySourceRow = 2;
        values().status[0] = "Step 9";
    }
};

TEST_F(GlobalKeys, NewWorkEmptiesTheWorkAndKeepsTheSettings) {
    fillWork();
    dialogs.answer({true});
    EXPECT_TRUE(form.keyPress(u'n'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"新規に作業しますか？"}));
    EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::Yes);
    EXPECT_TRUE(melody().empty());
    EXPECT_EQ(values().tempo, "0");
    EXPECT_EQ(values().quarterNoteMs, "0");
    EXPECT_EQ(values().minimumInterval, "");
    EXPECT_EQ(values().resolution, "");
    EXPECT_EQ(values().status[0], "Step 0");
    EXPECT_EQ(state().stepCounter, 0u);
    EXPECT_EQ(values().minimumNote, 0);
    EXPECT_EQ(values().minimumResolution, 0);
    EXPECT_EQ(values().mode, kTempoPage);
    EXPECT_EQ(values().page, kTempoPage);
    EXPECT_EQ(state().currentPage, kTempoPage);
    EXPECT_EQ(state().previousPage, kMelodyPage);
    EXPECT_EQ(values().title, "");
    EXPECT_EQ(values().phraseName, "");
    EXPECT_EQ(values().barRoll.steps[5], "");
    EXPECT_TRUE(ws().phrases.empty());
    EXPECT_EQ(values().leadInBoxes, (std::array<bool, 4>{}));
    EXPECT_FALSE(state().changed);
    // Kept:
    EXPECT_TRUE(state().marks.isMarked(3));
    EXPECT_EQ(state().copySourceRow, 2);
    EXPECT_TRUE(state().unsaved);
    EXPECT_EQ(values().timeSignature, 0);
    EXPECT_EQ(values().accidentals, 0);
    EXPECT_EQ(values().filePath, "/music/");
    EXPECT_EQ(values().startBar, "3");
    EXPECT_EQ(values().keyTiming, "250");
}

TEST_F(GlobalKeys, NewPhraseDependsOnTheMode) {
    struct Case {
        int mode;
        bool listEmptied;
        const char* status;
        bool phraseNameEmptied;
    } cases[] = {
        {kTempoPage, true, "Step 9", false},
        {kMelodyPage, true, "Step 0", true},
        {kSendMidiPage, false, "Step 9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fillWork();
        values().mode = values().page = c.mode;
        values().focus = Focus::Other;
        dialogs.clear();
        dialogs.answer({true});
        EXPECT_TRUE(form.keyPress(u'c'));
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"クリアしますか？"}));
        EXPECT_EQ(melody().empty(), c.listEmptied);
        EXPECT_EQ(state().stepCounter, c.listEmptied ? 0u : 9u);
        EXPECT_EQ(values().barRoll.steps[5], c.listEmptied ? "" : "1");
        EXPECT_EQ(values().status[0], c.status);
        EXPECT_EQ(values().phraseName.empty(), c.phraseNameEmptied);
        // Every mode:
        EXPECT_EQ(values().leadInBoxes, (std::array<bool, 4>{}));
        EXPECT_FALSE(state().changed);
        EXPECT_FALSE(state().marks.isMarked(3));
        EXPECT_EQ(values().focus, Focus::MelodyList);
        // Kept:
        EXPECT_EQ(values().quarterNoteMs, "500");
        EXPECT_EQ(values().resolution, "125");
        EXPECT_EQ(values().title, "sample");
        EXPECT_EQ(ws().phrases.size(), 1);
        EXPECT_EQ(values().mode, c.mode);
    }
}

TEST_F(GlobalKeys, AnsweringNoChangesNothing) {
    for (char16_t key : {u'n', u'c'}) {
        fillWork();
        dialogs.answer({false});
        EXPECT_TRUE(form.keyPress(key));
        EXPECT_EQ(melody().size(), 3);
        EXPECT_TRUE(state().changed);
        EXPECT_EQ(values().title, "sample");
    }
}

TEST_F(GlobalKeys, AfterNewWorkTheNextTapCountsFromOne) {
    fillWork();
    dialogs.answer({true});
    form.keyPress(u'n');
    tapAt({100});
    EXPECT_EQ(values().status[0], "Step 1");
}

TEST_F(GlobalKeys, MCyclesTheMinimumNoteOnlyOnTheMelodyPage) {
    EXPECT_TRUE(form.keyPress(u'm'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Melodyモードにしてください"}));
    EXPECT_EQ(values().minimumNote, 0);

    values().page = kMelodyPage;
    const int expected[] = {1, 2, 3, 0};
    for (int next : expected) {
        form.keyPress(u'm');
        EXPECT_EQ(values().minimumNote, next);
    }
    values().minimumNote = -1;
    form.keyPress(u'm');
    EXPECT_EQ(values().minimumNote, 0);
    EXPECT_FALSE(state().changed);
}

TEST_F(GlobalKeys, TitleAndPhraseNameBoxesKeepTheirCharacters) {
    struct Case {
        Focus focus;
        bool consumed;
    } cases[] = {{Focus::TitleEdit, false}, {Focus::PhraseNameEdit, false}, {Focus::Other, true}};
    for (const Case& c : cases) {
        values().focus = c.focus;
        values().page = values().mode = kTempoPage;
        EXPECT_EQ(form.keyPress(u'p'), c.consumed);
        EXPECT_EQ(values().page, c.consumed ? kMelodyPage : kTempoPage);
    }
}

TEST_F(GlobalKeys, OtherCharactersAndUpperCaseAreLeftToTheControl) {
    for (char16_t key : {u'N', u'C', u'P', u'M', u'x', u'1'}) {
        EXPECT_FALSE(form.keyPress(key));
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(values().page, kTempoPage);
}

TEST_F(GlobalKeys, AFailedConversionStopsTheHandlerAndKeepsWhatItWrote) {
    // A melody tap after a start row whose time is no number: the row is appended and the
    // counter shown before the interval meets the bad field.
    values().mode = values().page = state().currentPage = kMelodyPage;
    melody().append(MelodyRow{{"abc", "", "", "", "", "", ""}});
    tapAt({500});
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"'abc' is not a valid integer value"}));
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
    EXPECT_EQ(melody().size(), 2);
    EXPECT_EQ(values().status[0], "Step 1");
    // The form goes on working.
    dialogs.clear();
    form.keyPress(u'p');
    EXPECT_EQ(values().page, kSendMidiPage);
    EXPECT_EQ(values().mode, kSendMidiPage);
    EXPECT_EQ(melody().size(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(values().focus, Focus::MelodyList);
}

}  // namespace
}  // namespace kavrel::testing
