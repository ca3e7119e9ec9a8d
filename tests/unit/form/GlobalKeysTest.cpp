/*
 * Presses single-character keys on the form and checks what each clears, keeps or moves. Most
 * tests first give every value a telling content with fillWork, so that a reset shows and a kept
 * value can be told from a default. The keys n and c ask before they act, so a test queues its
 * answer in dialogs before the press and reads the questions and the shared state in ws()
 * afterwards. What keyPress returns tells whether the form used the character or left it to the
 * focused control.
 */
#include "FormFixture.h"

namespace kavrel::testing {
namespace {

class GlobalKeys : public FormFixture {
  protected:
    // A work in progress on the Melody page, with every value a reset may touch.
    void fillWork() {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.currentPage = kMelodyPage;
        ws().view.previousPage = kTempoPage;
        // Two notes make three rows, the start row included. Tests call fillWork again over a
        // filled melody and still count on three.
        enterNotes({4, 4});
        ws().work.settings.tempo = "120";
        ws().work.settings.quarterNoteMs = "500";
        ws().work.settings.minimumInterval = "250";
        ws().work.settings.resolution = "125";
        // Quarter here and Eighth below both differ from Sixteenth, the value new work restores,
        // so neither check can pass by accident.
        ws().phrase.minimumNote = NoteValue::Quarter;
        ws().work.settings.minimumResolution = NoteValue::Eighth;
        ws().phrase.leadInBoxes = {true, false, true, false};
        ws().work.settings.timeSignature = TimeSignature::ThreeFour;
        ws().phrase.accidentals = 0;
        ws().work.settings.title = "sample";
        ws().phrase.name = "intro";
        ws().work.settings.filePath = "/music/";
        ws().keySending.startBar = "3";
        ws().keySending.keyTiming = "250";
        ws().view.barRoll.steps[5] = "1";
        // Cleared first because a test may fill the work several times, and the list must hold
        // exactly one phrase each time.
        ws().work.phrases.clear();
        ws().work.phrases.append(Phrase{"intro", {"MINIMUMONPU"}});
        // Set apart from the melody: nine steps against three rows, so that a test sees whether
        // the counter itself was reset. The status text below is likewise written by hand to
        // match.
        ws().stepCounter = 9;
        ws().changed = true;
        ws().file.unsaved = true;
        ws().list.marks.set(3, true);
        ws().list.copySourceRow = 2;
        ws().view.status.step = "Step 9";
    }
};

TEST_F(GlobalKeys, NewWorkEmptiesTheWorkAndKeepsTheSettings) {
    fillWork();
    // The answer has to be queued before the key, since the question is put and answered inside
    // keyPress.
    dialogs.answer({true});
    EXPECT_TRUE(form.keyPress(u'n'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"新規に作業しますか？"}));
    EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::Yes);
    EXPECT_TRUE(melody().empty());
    EXPECT_EQ(ws().work.settings.tempo, "0");
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "0");
    // Not every number goes back to "0": tempo and quarter note do, while the minimum interval and
    // the resolution become empty.
    EXPECT_EQ(ws().work.settings.minimumInterval, "");
    EXPECT_EQ(ws().work.settings.resolution, "");
    EXPECT_EQ(ws().view.status.step, "Step 0");
    EXPECT_EQ(ws().stepCounter, 0u);
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Sixteenth);
    EXPECT_EQ(ws().work.settings.minimumResolution, NoteValue::Sixteenth);
    EXPECT_EQ(ws().view.mode, kTempoPage);
    EXPECT_EQ(ws().view.page, kTempoPage);
    EXPECT_EQ(ws().view.currentPage, kTempoPage);
    // fillWork had put the Tempo page here; now it is Melody, the page that new work left.
    EXPECT_EQ(ws().view.previousPage, kMelodyPage);
    EXPECT_EQ(ws().work.settings.title, "");
    EXPECT_EQ(ws().phrase.name, "");
    EXPECT_EQ(ws().view.barRoll.steps[5], "");
    EXPECT_TRUE(ws().work.phrases.empty());
    EXPECT_EQ(ws().phrase.leadInBoxes, (std::array<bool, 4>{}));
    EXPECT_FALSE(ws().changed);
    // Kept:
    EXPECT_TRUE(ws().list.marks.isMarked(3));
    EXPECT_EQ(ws().list.copySourceRow, 2);
    EXPECT_TRUE(ws().file.unsaved);
    EXPECT_EQ(ws().work.settings.timeSignature, TimeSignature::ThreeFour);
    EXPECT_EQ(ws().phrase.accidentals, 0);
    EXPECT_EQ(ws().work.settings.filePath, "/music/");
    EXPECT_EQ(ws().keySending.startBar, "3");
    EXPECT_EQ(ws().keySending.keyTiming, "250");
}

TEST_F(GlobalKeys, NewPhraseDependsOnTheMode) {
    // What differs between the modes after a confirmed c. On the Send MIDI page the melody, the
    // counter at 9 and the phrase name all stay; Melody also empties the name, and Tempo instead
    // resets the tempo.
    struct Case {
        int mode;
        bool listEmptied;
        const char* status;
        bool phraseNameEmptied;
        const char* quarterNoteMs;  // the Tempo page's count starts again with its tempo
    } cases[] = {
        {kTempoPage, true, "Step 0", false, "0"},
        {kMelodyPage, true, "Step 0", true, "500"},
        {kSendMidiPage, false, "Step 9", false, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fillWork();
        ws().view.mode = ws().view.page = c.mode;
        // Starts away from the list, so that the focus on MelodyList checked below must come from
        // the key.
        ws().view.focus = Focus::Other;
        // The shown dialogs pile up over the cases, and texts() is compared with exactly one
        // question.
        dialogs.clear();
        dialogs.answer({true});
        EXPECT_TRUE(form.keyPress(u'c'));
        EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"クリアしますか？"}));
        EXPECT_EQ(melody().empty(), c.listEmptied);
        EXPECT_EQ(ws().stepCounter, c.listEmptied ? 0u : 9u);
        EXPECT_EQ(ws().view.barRoll.steps[5], c.listEmptied ? "" : "1");
        EXPECT_EQ(ws().view.status.step, c.status);
        EXPECT_EQ(ws().phrase.name.empty(), c.phraseNameEmptied);
        // Every mode:
        EXPECT_EQ(ws().phrase.leadInBoxes, (std::array<bool, 4>{}));
        EXPECT_FALSE(ws().changed);
        EXPECT_FALSE(ws().list.marks.isMarked(3));
        EXPECT_EQ(ws().view.focus, Focus::MelodyList);
        EXPECT_EQ(ws().work.settings.quarterNoteMs, c.quarterNoteMs);
        // Tempo and quarter note must be reset together: both "0" on the Tempo page, "120" and
        // "500" elsewhere. The std::string makes this a comparison of text; two plain char
        // pointers would compare addresses.
        EXPECT_EQ(ws().work.settings.tempo == "0", c.quarterNoteMs == std::string("0"));
        // Kept:
        EXPECT_EQ(ws().work.settings.resolution, "125");
        EXPECT_EQ(ws().work.settings.title, "sample");
        EXPECT_EQ(ws().work.phrases.size(), 1);
        EXPECT_EQ(ws().view.mode, c.mode);
    }
}

TEST_F(GlobalKeys, AnsweringNoChangesNothing) {
    for (char16_t key : {u'n', u'c'}) {
        fillWork();
        dialogs.answer({false});
        // A refused question still consumes the key, so the character does not reach the control.
        EXPECT_TRUE(form.keyPress(key));
        EXPECT_EQ(melody().size(), 3);
        EXPECT_TRUE(ws().changed);
        EXPECT_EQ(ws().work.settings.title, "sample");
    }
}

TEST_F(GlobalKeys, AfterNewWorkTheNextTapCountsFromOne) {
    fillWork();
    dialogs.answer({true});
    form.keyPress(u'n');
    // fillWork left the counter at 9, so a counter that survived the reset would not show Step 1
    // here.
    tapAt({100});
    EXPECT_EQ(ws().view.status.step, "Step 1");
}

TEST_F(GlobalKeys, MCyclesTheMinimumNoteOnlyOnTheMelodyPage) {
    // Pressed on the Tempo page, the key is consumed but only brings up a message, and the note
    // value stays.
    EXPECT_TRUE(form.keyPress(u'm'));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"Melodyモードにしてください"}));
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Sixteenth);

    // Setting the page alone is enough for m to work; the mode is not touched here.
    ws().view.page = kMelodyPage;
    // List positions after each press: from Sixteenth the four presses give 1, 2, 3 and then wrap
    // round to 0.
    const int expected[] = {1, 2, 3, 0};
    for (int next : expected) {
        form.keyPress(u'm');
        EXPECT_EQ(noteValueItem(ws().phrase.minimumNote), next);
    }
    // With no minimum note chosen there is nothing to step on from, and the cycle begins at
    // Sixteenth.
    ws().phrase.minimumNote = std::nullopt;
    form.keyPress(u'm');
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Sixteenth);
    EXPECT_FALSE(ws().changed);
}

TEST_F(GlobalKeys, TitleAndPhraseNameBoxesKeepTheirCharacters) {
    struct Case {
        Focus focus;
        bool consumed;
    } cases[] = {{Focus::TitleEdit, false}, {Focus::PhraseNameEdit, false}, {Focus::Other, true}};
    for (const Case& c : cases) {
        ws().view.focus = c.focus;
        // Set back for each case, because a consumed p moves from Tempo to Melody and the next
        // case would start there.
        ws().view.page = ws().view.mode = kTempoPage;
        EXPECT_EQ(form.keyPress(u'p'), c.consumed);
        EXPECT_EQ(ws().view.page, c.consumed ? kMelodyPage : kTempoPage);
    }
}

TEST_F(GlobalKeys, OtherCharactersAndUpperCaseAreLeftToTheControl) {
    // The keys match in lower case only. N and C must not even ask, which the empty dialog list
    // below confirms.
    for (char16_t key : {u'N', u'C', u'P', u'M', u'x', u'1'}) {
        EXPECT_FALSE(form.keyPress(key));
    }
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.page, kTempoPage);
}

TEST_F(GlobalKeys, AFailedConversionStopsTheHandlerAndKeepsWhatItWrote) {
    // A melody tap after a start row whose time is no number: the row is appended and the
    // counter shown before the interval meets the bad field.
    ws().view.mode = ws().view.page = ws().view.currentPage = kMelodyPage;
    melody().append(MelodyRow{{"abc", "", "", "", "", "", ""}});
    tapAt({500});
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"0行目のタイミング「abc」は整数ではありません"}));
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
    // The bad start row plus the tapped one: the failure does not take back the row already
    // appended.
    EXPECT_EQ(melody().size(), 2);
    EXPECT_EQ(ws().view.status.step, "Step 1");
    // The form goes on working.
    dialogs.clear();
    // From Melody, p goes on to Send MIDI, which shows that the failed tap left the page and mode
    // usable.
    form.keyPress(u'p');
    EXPECT_EQ(ws().view.page, kSendMidiPage);
    EXPECT_EQ(ws().view.mode, kSendMidiPage);
    EXPECT_EQ(melody().size(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ws().view.focus, Focus::MelodyList);
}

}  // namespace
}  // namespace kavrel::testing
