/*
 * Exercises the book of stored phrases through the form, as a user would: a melody and its
 * settings are turned into lines of text, kept under a name, and turned back into rows on recall.
 * The tests share one form whose workspace holds the melody, the book, the selection and two
 * flags, one for a melody changed since it was stored and one for a work not yet saved to a file.
 * Storing selects the new phrase, and the overwrite, move and recall steps that follow act on that
 * selection, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "PhraseSamples.h"

namespace kavrel::testing {
namespace {

using Lines = std::vector<std::string>;

// The sample phrase as stored: keywords each followed by their values, four lead-in flags after
// REST, the accidentals flag after HAN-ON, then one line for the start row and seven for each
// note, closed by END. That makes 27 lines for two notes.
const Lines kIntroLines = {"MINIMUMONPU", "1", "BIKOU",  "intro", "REST",    "0",       "0",
                           "1",           "0", "HAN-ON", "1",     "5230015", "5230517", "502",
                           "200",         "2", "4",      "E",     "64",      "5231263", "746",
                           "297",         "3", "4",      "G",     "67",      "END"};

class PhraseBookTest : public FormFixture {
  protected:
    PhraseBookTest() { fillSampleWork(ws()); }

    // Stores the current melody as new phrases under each of the names.
    void storeNamed(std::initializer_list<const char*> names) {
        // A name that is already taken is refused with a dialog and adds nothing, so the book may
        // end up shorter than the list.
        for (const char* name : names) {
            ws().phrase.name = name;
            form.storePhraseAsNew();
        }
    }

    // The names in book order, which is how the tests observe moves and deletions.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& p : form.workspace().work.phrases.phrases()) {
            result.push_back(p.name);
        }
        return result;
    }

    const PhraseBook& book() { return ws().work.phrases; }

    // A start row and `count` note rows of two sixteenths.
    void enterEighths(int count) {
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        // The vector already holds the start row, so resizing to count + 1 appends exactly count
        // copies of the note.
        rows.resize(static_cast<std::size_t>(count) + 1, MelodyRow::enteredNote(2));
        melody().replaceAll(std::move(rows));
    }
};

TEST_F(PhraseBookTest, StoringAsNewKeepsTheWindowsPhraseLinesAndSelectsIt) {
    // Set first so that the store can be seen to clear it. Storing passes the pending change on:
    // the melody is no longer changed, but the file now lacks the new phrase.
    ws().changed = true;
    form.storePhraseAsNew();

    ASSERT_EQ(book().size(), 1);
    EXPECT_EQ(book().at(0).name, "intro");
    EXPECT_EQ(book().at(0).lines, kIntroLines);
    EXPECT_EQ(ws().view.selectedPhrase, 0);
    EXPECT_FALSE(ws().changed);
    EXPECT_TRUE(ws().file.unsaved);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PhraseBookTest, TheStartRowKeepsOnlyItsTimingAndATempoListMarkIsNotStored) {
    melody().setField(0, Field::Interval, " ");
    form.storePhraseAsNew();
    EXPECT_EQ(book().at(0).lines, kIntroLines);
}

// Every refusal shows its message and leaves the book and both flags as they were.
TEST_F(PhraseBookTest, RefusalsKeepTheBookAndBothFlags) {
    // The setup spoils one thing in a work that could otherwise be stored, and overwrite picks
    // which of the two store calls must refuse it.
    struct Case {
        const char* what;
        std::function<void(Workspace&)> setup;
        bool overwrite;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty list", [](Workspace& t) { t.melody.clear(); }, false,
         "音符がありません(SavePhrase)"},
        {"start row only", [](Workspace& t) { t.melody.replaceAll({MelodyRow{}}); }, false,
         "音符がありません(SavePhrase)"},
        {"empty name", [](Workspace& t) { t.phrase.name.clear(); }, false,
         "備考欄を入力してください"},
        {"same name", [](Workspace& t) { t.phrase.name = "first"; }, false, "同名の備考があります"},
        {"keyword name END", [](Workspace& t) { t.phrase.name = "END"; }, false,
         "フレーズ名に「END」は使えません(ファイルのキーワードです)"},
        {"keyword name #START", [](Workspace& t) { t.phrase.name = "#START"; }, true,
         "フレーズ名に「#START」は使えません(ファイルのキーワードです)"},
        {"keyword name HAN-ON", [](Workspace& t) { t.phrase.name = "HAN-ON"; }, false,
         "フレーズ名に「HAN-ON」は使えません(ファイルのキーワードです)"},
        {"line break in name", [](Workspace& t) { t.phrase.name = "a\nb"; }, false,
         "フレーズ名に改行は使えません"},
        {"END in a melody field",
         [](Workspace& t) { t.melody.setField(2, Field::PitchName, "END"); }, true,
         "2行目に「END」または改行を含む値があるため保存できません"},
        {"END as the start timing",
         [](Workspace& t) { t.melody.setField(0, Field::Timing, "END"); }, false,
         "0行目に「END」または改行を含む値があるため保存できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setup of the case before may have emptied the melody or the name, so book and work
        // are both rebuilt.
        ws().work.phrases.clear();
        fillSampleWork(ws());
        ws().phrase.name = "first";
        form.storePhraseAsNew();  // one phrase, so that the same-name check applies
        fillSampleWork(ws());
        ws().view.selectedPhrase = 0;
        // A free name, so that a refusal comes from the setup of the case and not from the clash
        // with "first".
        ws().phrase.name = "second";
        const Phrase before = book().at(0);
        c.setup(ws());
        // All four combinations are tried, because a flag that is wrongly set or cleared shows up
        // only when it started with the other value.
        for (bool changed : {false, true}) {
            for (bool unsaved : {false, true}) {
                dialogs.clear();
                ws().changed = changed;
                ws().file.unsaved = unsaved;
                c.overwrite ? form.storePhraseOverSelected() : form.storePhraseAsNew();
                // Exactly one message: the store stops at the first thing it refuses.
                EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
                EXPECT_EQ(ws().changed, changed);
                EXPECT_EQ(ws().file.unsaved, unsaved);
                ASSERT_EQ(book().size(), 1);
                EXPECT_EQ(book().at(0), before);
            }
        }
    }
}

TEST_F(PhraseBookTest, NamesAreComparedExactly) {
    // Case and a trailing space make a different name, so three of the four are stored. The last
    // repeats the first and is refused, which leaves the selection on index 2.
    storeNamed({"intro", "Intro", "intro ", "intro"});
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "Intro", "intro "}));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"同名の備考があります"});
    EXPECT_EQ(ws().view.selectedPhrase, 2);
}

TEST_F(PhraseBookTest, OverwritingTheSelectedPhraseKeepsTheSelectionAndMayRepeatAName) {
    storeNamed({"a", "b", "c"});
    ws().view.selectedPhrase = 1;
    // The name of the phrase at index 0. Overwriting does not apply the same-name check that
    // storing as new does, so the book then holds "a" twice.
    ws().phrase.name = "a";
    ws().file.unsaved = false;
    ws().changed = true;
    form.storePhraseOverSelected();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "a", "c"}));
    EXPECT_EQ(ws().view.selectedPhrase, 1);
    EXPECT_TRUE(ws().file.unsaved);
    EXPECT_FALSE(ws().changed);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PhraseBookTest, OverwriteWithNothingSelectedStoresANewPhraseEvenUnderATakenName) {
    storeNamed({"intro"});
    // -1 stands for no selection. The overwrite then appends, still without the same-name check,
    // and selects the phrase it added at index 1.
    ws().view.selectedPhrase = -1;
    form.storePhraseOverSelected();
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "intro"}));
    EXPECT_EQ(ws().view.selectedPhrase, 1);
}

TEST_F(PhraseBookTest, OverwritingALongPhraseWithAShortOneLeavesNoTraceOfTheLongOne) {
    enterEighths(300);  // far beyond one 1200-row grid column
    ws().phrase.name = "long";
    form.storePhraseAsNew();
    // The start row takes one line and not seven: 11 lines of settings, 1 for the start row, 7 *
    // 300 for the notes and 1 for END make 2113, which equals 7 * 301 + 6.
    ASSERT_EQ(book().at(0).lines.size(), 7u * 301 + 6);
    EXPECT_EQ(book().at(0).lines.back(), "END");

    fillSampleWork(ws());
    // The long phrase is still selected from its store, so this replaces it. Comparing all lines
    // shows that none of its 2113 is left behind the new END.
    form.storePhraseOverSelected();
    EXPECT_EQ(book().at(0).lines, kIntroLines);
}

TEST_F(PhraseBookTest, MovingKeepsTheSelectionOnTheMovedPhraseAndStopsAtTheEnds) {
    storeNamed({"a", "b", "c"});
    const Phrase b = book().at(1);
    // The steps run on one book, each starting from the order that the step before left: "b" goes
    // up to 0, back down to 1, then down to 2.
    struct Step {
        int selected;
        bool up;
        std::vector<std::string> order;
        int selectedAfter;
    };
    const std::vector<Step> steps = {
        {0, true, {"a", "b", "c"}, 0},   // first up: nothing
        {2, false, {"a", "b", "c"}, 2},  // last down: nothing
        {-1, true, {"a", "b", "c"}, -1}, {-1, false, {"a", "b", "c"}, -1},
        {1, true, {"b", "a", "c"}, 0},   {0, false, {"a", "b", "c"}, 1},
        {1, false, {"a", "c", "b"}, 2},
    };
    for (const Step& s : steps) {
        ws().view.selectedPhrase = s.selected;
        s.up ? form.phraseUp() : form.phraseDown();
        EXPECT_EQ(names(), s.order);
        // The selection follows the moved phrase, so pressing the same button again would move the
        // same phrase further.
        EXPECT_EQ(ws().view.selectedPhrase, s.selectedAfter);
    }
    EXPECT_EQ(book().at(2), b);  // lines move with their name
}

TEST_F(PhraseBookTest, MovingAndOverwritingCarryPhrasesOfAnyLength) {
    storeNamed({"short"});
    enterEighths(250);
    ws().phrase.name = "long";
    form.storePhraseAsNew();
    const Phrase longPhrase = book().at(1);
    // The long phrase is selected from its store at index 1, so it moves above the short one.
    form.phraseUp();
    EXPECT_EQ(book().at(0), longPhrase);
    ws().view.selectedPhrase = 1;
    form.recallPhrase();
    // Index 1 now holds the short phrase: the start row and two notes. The long one recalled next
    // has 250 notes and the start row, 251 rows.
    EXPECT_EQ(melody().size(), 3);
    ws().view.selectedPhrase = 0;
    form.recallPhrase();
    EXPECT_EQ(melody().size(), 251);
}

TEST_F(PhraseBookTest, DeletingTheLastPhraseAsksAndKeepsAnEarlierSelection) {
    // With an empty book there is a message and no question, so no answer is queued for it.
    form.deleteLastPhrase();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"フレーズがありません"});

    storeNamed({"a", "b", "c"});
    ws().changed = true;
    ws().file.unsaved = false;
    ws().view.selectedPhrase = 0;
    dialogs.clear();
    // Answers are used in order: the first deletion is declined and leaves three phrases, the
    // second is confirmed.
    dialogs.answer({false, true});
    form.deleteLastPhrase();
    EXPECT_EQ(names().size(), 3u);
    form.deleteLastPhrase();
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
    // Index 0 is not the phrase removed, so the selection stays; further down the selected phrase
    // is itself the last, and deleting it resets the selection to -1.
    EXPECT_EQ(ws().view.selectedPhrase, 0);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "最後のフレーズを削除します。いいですか？");
    EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);
    EXPECT_TRUE(ws().changed);
    EXPECT_FALSE(ws().file.unsaved);

    ws().view.selectedPhrase = 1;
    dialogs.answer({true});
    form.deleteLastPhrase();
    EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ws().view.selectedPhrase, -1);
}

TEST_F(PhraseBookTest, RecallRestoresTheMelodyAndThePerPhraseSettings) {
    form.storePhraseAsNew();
    // The window moves on: another melody and other settings.
    melody().replaceAll({MelodyRow{{"1", "2", "3", "4", "5", "6", "7"}},
                         MelodyRow{{"9", "9", "9", "4", "4", "C", "60"}}});
    // Each setting gets a value other than the stored one, so that a setting the recall forgot
    // would keep it and fail below.
    ws().phrase.minimumNote = NoteValue::Half;
    ws().phrase.name = "else";
    ws().phrase.leadInBoxes = {true, true, false, true};
    ws().phrase.accidentals = 0;
    ws().view.mode = ws().view.page = kTempoPage;
    ws().list.marks.set(1, true);

    form.recallPhrase();

    EXPECT_TRUE(dialogs.shown.empty());
    // The start row comes back with its timing alone, the other six fields empty, because nothing
    // else of it was stored.
    EXPECT_EQ(melody().rows(),
              (std::vector<MelodyRow>{MelodyRow{{"5230015", "", "", "", "", "", ""}},
                                      MelodyRow{{"5230517", "502", "200", "2", "4", "E", "64"}},
                                      MelodyRow{{"5231263", "746", "297", "3", "4", "G", "67"}}}));
    // Read from the line "1" after MINIMUMONPU; the four lines "0", "0", "1", "0" after REST
    // become the lead-in boxes in the same order.
    EXPECT_EQ(ws().phrase.minimumNote, NoteValue::Eighth);
    EXPECT_EQ(ws().phrase.name, "intro");
    EXPECT_EQ(ws().phrase.leadInBoxes, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(ws().phrase.accidentals, 1);
    EXPECT_EQ(ws().view.mode, kMelodyPage);
    EXPECT_EQ(ws().view.page, kMelodyPage);
    EXPECT_FALSE(ws().changed);
    EXPECT_FALSE(ws().list.marks.isMarked(1));
    // Lead-in rest of two sixteenths, then E for 2 steps and G for 3.
    const auto& steps = ws().view.barRoll.steps;
    // Takes the eight entries from index 1 on. Rest and unused steps are empty, and the two
    // neighbouring notes carry different marks, "1" and "0", which keeps them apart.
    const std::vector<std::string> shown(steps.begin() + 1, steps.begin() + 9);
    EXPECT_EQ(shown, (std::vector<std::string>{"", "", "1", "1", "0", "0", "0", ""}));
}

TEST_F(PhraseBookTest, RecallAsksOnlyWhenTheMelodyWasChanged) {
    // Nothing is selected yet, so the recall ends with a hint and does not get as far as the
    // question.
    form.recallPhrase();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"フレーズを選んでください"});

    form.storePhraseAsNew();
    // The start row and one note, two rows against the three stored, so the size tells which
    // melody is in the list.
    enterNotes({4});
    ws().changed = true;
    dialogs.clear();
    // Declining must leave both the melody and its changed flag as they were; the second recall is
    // then confirmed and replaces them.
    dialogs.answer({false});
    form.recallPhrase();
    EXPECT_EQ(melody().size(), 2);
    EXPECT_TRUE(ws().changed);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "フレーズが変更されています。\n呼び出しますか？");
    EXPECT_EQ(dialogs.shown[0].defaultButton, UserDialogs::Default::No);

    dialogs.answer({true});
    form.recallPhrase();
    EXPECT_EQ(melody().size(), 3);
    EXPECT_FALSE(ws().changed);
}

TEST_F(PhraseBookTest, RecallKeepsStoredPitchNamesAndOddFlags) {
    ws().phrase.accidentals = 0;
    melody().setField(1, Field::PitchName, "D#");  // stored as the list held it
    form.storePhraseAsNew();
    // Put straight into the book, past the form's checks. The flags after REST are "1", "x", an
    // empty text and "0", the accidentals flag is "7", the last row stops after four of its seven
    // fields, and there is no closing END.
    ws().work.phrases.replace(0, Phrase{"odd",
                                        {"MINIMUMONPU", "1", "BIKOU", "odd", "REST", "1", "x", "",
                                         "0", "HAN-ON", "7", "5", "6", "7", "8", "9"}});
    // The first and last boxes start opposite to their stored "1" and "0", so both must change,
    // while the two between have no valid flag and must stay true.
    ws().phrase.leadInBoxes = {false, true, true, true};
    ws().phrase.accidentals = 1;
    form.recallPhrase();
    // Flags other than "0" and "1" leave their control; a row cut short keeps empty fields.
    EXPECT_EQ(ws().phrase.leadInBoxes, (std::array<bool, 4>{true, true, true, false}));
    EXPECT_EQ(ws().phrase.accidentals, 1);
    EXPECT_EQ(melody().rows(),
              (std::vector<MelodyRow>{MelodyRow{{"5", "", "", "", "", "", ""}},
                                      MelodyRow{{"6", "7", "8", "9", "", "", ""}}}));

    fillSampleWork(ws());
    ws().phrase.accidentals = 0;
    melody().setField(1, Field::PitchName, "D#");
    form.storePhraseOverSelected();
    // Differs from the stored 0, so the recall has to bring the flag back; the pitch name returns
    // as the stored text "D#".
    ws().phrase.accidentals = 1;
    form.recallPhrase();
    EXPECT_EQ(ws().phrase.accidentals, 0);
    EXPECT_EQ(melody().field(1, Field::PitchName), "D#");
}

TEST_F(PhraseBookTest, RecallOfAMinimumNoteThatIsNoNumberStopsWithTheConversionError) {
    // Appended directly, since the form writes a number on this line. It is the sole phrase in the
    // book, hence index 0 below.
    ws().work.phrases.append(Phrase{"bad", {"MINIMUMONPU", "x", "BIKOU", "bad", "END"}});
    ws().view.selectedPhrase = 0;
    // With the flag set the recall would ask first, and the question would appear among the texts.
    ws().changed = false;
    form.recallPhrase();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"「x」は整数ではありません"});
    EXPECT_TRUE(melody().empty());
}

}  // namespace
}  // namespace kavrel::testing
