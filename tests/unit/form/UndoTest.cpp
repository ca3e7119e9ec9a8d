/*
 * Drives a form through its actions and checks that undo and redo move the workspace between the
 * states before and after each one. A table of actions runs through one shared test: a fresh Desk
 * is set up, a Seen copy of the workspace is taken, the action runs, a second copy is taken, and
 * undo and redo must then swing between the two. The fixture tests after it cover what the table
 * cannot: input that makes no step, forgotten redo steps, the limit on kept steps, edits made
 * between steps, and the flags for changed melodies and unsaved books.
 */
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "MemorySettings.h"
#include "PhraseSamples.h"
#include "TempFolder.h"

namespace kavrel::testing {
namespace {

// Used in two ways: a table case opens it as it is, and the lossy test at the end reads its bytes
// and damages a copy.
const std::string kSampleFile = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";

// Everything undo is to put back, read from the workspace as the window shows it.
struct Seen {
    std::vector<MelodyRow> rows;
    RowMarks marks;
    int copySource, copyTarget;
    uint32_t stepCounter;
    std::vector<std::string> texts;  // the text fields beside the list and the status texts
    std::vector<int> items;          // boxes, radio groups and selections
    std::array<bool, 4> leadIn;
    std::array<std::string, BarRollCells::kColumns> barRollHeader, barRollSteps;
    int barRollBeats, barRollColumn;
    std::vector<Phrase> book;
    bool changed, unsaved;

    // Compares every member, so a field added to Seen takes part here by itself. The table test
    // uses it only to prove that an action changed something; expectSame lists its fields by hand
    // and needs a line for each new one.
    bool operator==(const Seen&) const = default;

    // Copies the values out of the workspace, so a Seen stays as it was while later steps change
    // the workspace it was read from.
    explicit Seen(const Workspace& ws)
        : rows(ws.melody.rows()),
          marks(ws.list.marks),
          copySource(ws.list.copySourceRow),
          copyTarget(ws.list.copyTargetRow),
          stepCounter(ws.stepCounter),
          texts({ws.work.settings.tempo, ws.work.settings.quarterNoteMs,
                 ws.work.settings.minimumInterval, ws.work.settings.resolution,
                 ws.work.settings.title, ws.phrase.name, ws.view.status.step,
                 ws.view.status.notice}),
          items({noteValueItem(ws.phrase.minimumNote),
                 noteValueItem(ws.work.settings.minimumResolution),
                 timeSignatureItem(ws.work.settings.timeSignature), ws.phrase.accidentals,
                 ws.view.selectedRow, ws.view.selectedPhrase}),
          leadIn(ws.phrase.leadInBoxes),
          barRollHeader(ws.view.barRoll.header),
          barRollSteps(ws.view.barRoll.steps),
          barRollBeats(ws.view.barRoll.beatsPerBar),
          barRollColumn(ws.view.barRoll.currentColumn),
          book(ws.work.phrases.phrases()),
          changed(ws.changed),
          unsaved(ws.file.unsaved) {}
};

// Checks field by field instead of with one ==, so a failing run names each part that undo missed.
// The EXPECT calls do not stop at the first difference, and the caller's SCOPED_TRACE adds which
// action it was.
void expectSame(const Seen& actual, const Seen& expected) {
    EXPECT_TRUE(actual.rows == expected.rows) << "melody rows";
    EXPECT_TRUE(actual.marks == expected.marks) << "marks";
    EXPECT_EQ(actual.copySource, expected.copySource);
    EXPECT_EQ(actual.copyTarget, expected.copyTarget);
    EXPECT_EQ(actual.stepCounter, expected.stepCounter);
    EXPECT_EQ(actual.texts, expected.texts);
    EXPECT_EQ(actual.items, expected.items);
    EXPECT_EQ(actual.leadIn, expected.leadIn);
    EXPECT_EQ(actual.barRollHeader, expected.barRollHeader);
    EXPECT_EQ(actual.barRollBeats, expected.barRollBeats) << "bar lines";
    EXPECT_EQ(actual.barRollSteps, expected.barRollSteps);
    EXPECT_EQ(actual.barRollColumn, expected.barRollColumn);
    EXPECT_TRUE(actual.book == expected.book) << "phrase book";
    EXPECT_EQ(actual.changed, expected.changed);
    EXPECT_EQ(actual.unsaved, expected.unsaved);
}

// A created form without a window, its dialogs answered from a script.
struct Desk {
    Desk() { form.create(settings); }

    Workspace& ws() { return form.workspace(); }
    // Writes the view state straight into the workspace instead of going through the form. The
    // focus matters as much as the page, since the same key can act on the list or on the bar
    // roll.
    void onMelodyPage() {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.currentPage = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
    }
    void tapAt(std::initializer_list<uint32_t> ticks) { tapCtrlAt(form, ticks); }
    // Notes of the given lengths after a start row, pitches rising from C4.
    void enterNotes(std::initializer_list<int> lengths) {
        // The start row takes index 0, so the nth length is row n: {4, 2, 1, 1} gives rows 1 to 4
        // with note numbers 60 to 63. The cases below rely on this when they set selectedRow.
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        int note = 60;
        for (int length : lengths) {
            rows.push_back(MelodyRow{
                {"0", "0", "0", std::to_string(length), "4", "C", std::to_string(note++)}});
        }
        // Replaces whatever melody was there, so a case may call this after storing a phrase to
        // get a melody that differs from the stored one.
        ws().melody.replaceAll(std::move(rows));
    }
    void storePhrase(const std::string& name) {
        ws().phrase.name = name;
        form.storePhraseAsNew();
    }

    // The order of these members matters: the form is constructed from dialogs, so dialogs must
    // come before it. As settings also comes before it, both outlive the form on destruction.
    MemorySettings settings;
    ScriptedDialogs dialogs;
    MainForm form{dialogs};
};

// One row of the table. Whatever setUp does lies before the first snapshot, so act must hold
// exactly the one action under test, and step is the name that undo, and after an undo redo, must
// show for it.
struct Case {
    const char* name;
    std::function<void(Desk&)> setUp;
    std::function<void(Desk&)> act;
    const char* step;
};

const Case kActions[] = {
    {"a melody tap",
     [](Desk& d) {
         d.onMelodyPage();
         d.tapAt({1000, 1500});
     },
     [](Desk& d) { d.tapAt({2000}); }, "タップ"},
    {"a tempo tap",
     [](Desk& d) {
         d.tapAt({1000, 1500});
     },
     [](Desk& d) { d.tapAt({2100}); }, "タップ"},
    {"an analysis with its ten-bar cut",
     [](Desk& d) {
         d.onMelodyPage();
         // The last tap comes 60000 ms after the one before it, against 250 ms between the others,
         // which gives the analysis a gap long enough to cut.
         d.tapAt({1000, 1250, 1500, 61500});
     },
     [](Desk& d) { d.form.analyse(); }, "解析"},
    {"a transposition",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 4});
     },
     [](Desk& d) { d.form.transpose(+1); }, "移調"},
    {"a block copy",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 2, 1, 1});
         // The source row is chosen in the set-up, so that the action is the single key that
         // copies. The chosen source is then part of the snapshot undo must restore.
         d.ws().view.selectedRow = 1;
         d.form.keyPress(u'f');
         d.ws().view.selectedRow = 3;
     },
     [](Desk& d) { d.form.keyPress(u't'); }, "コピー"},
    {"a recall",
     [](Desk& d) {
         fillSampleWork(d.ws());
         d.storePhrase("intro");
         d.onMelodyPage();
         // The melody, the lead-in boxes and the name are all made to differ from the stored
         // phrase, so the recall has something to overwrite and undo something to bring back in
         // each.
         d.enterNotes({1, 1, 1});
         d.ws().phrase.leadInBoxes = {true, false, false, false};
         d.ws().phrase.name = "next";
         d.ws().view.selectedPhrase = 0;
     },
     [](Desk& d) { d.form.recallPhrase(); }, "フレーズ呼び出し"},
    {"a store",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4});
         // Set by hand because enterNotes does not go through the form. The store clears this
         // flag, and undo has to set it again.
         d.ws().changed = true;
         d.ws().phrase.name = "intro";
     },
     [](Desk& d) { d.form.storePhraseAsNew(); }, "フレーズ保存"},
    {"a clear after its question",
     [](Desk& d) {
         d.onMelodyPage();
         d.tapAt({1000, 1500, 2000});
         d.ws().list.marks.set(1, true);
         d.ws().phrase.leadInBoxes = {false, true, false, false};
     },
     [](Desk& d) {
         // The answer is scripted in the action and not in the set-up, because the test calls
         // dialogs.clear() between the two.
         d.dialogs.answer({true});
         d.form.keyPress(u'c');
     },
     "クリア"},
    {"a phrase file opened",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4});
         d.storePhrase("mine");
         d.ws().work.settings.title = "mine";
         d.form.chooseTimeSignature(0);
     },
     [](Desk& d) { d.form.openDropped(kSampleFile); }, "ファイルを開く"},
    {"a stray tap deleted",
     [](Desk& d) {
         d.onMelodyPage();
         // The first tap becomes the start row, row 0, so row 2 is the tap at 1590, only 90 ms
         // after the one at 1500.
         d.tapAt({1000, 1500, 1590, 2000});
         d.ws().view.selectedRow = 2;
     },
     [](Desk& d) { d.form.keyDown(kVkDelete, 3000); }, "削除"},
    {"the last tap deleted: the selection moves up",
     [](Desk& d) {
         d.onMelodyPage();
         d.tapAt({1000, 1500, 2000});
         // Row 2 is the last of three. Once it is deleted only rows 0 and 1 remain, so the
         // selection cannot stay, and undo must bring back both the row and the selection.
         d.ws().view.selectedRow = 2;
     },
     [](Desk& d) { d.form.keyDown(kVkDelete, 3000); }, "削除"},
    {"a note lengthened",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 4});
         d.ws().view.selectedRow = 2;
     },
     [](Desk& d) { d.form.keyDown(kVkRight, 3000); }, "音符の長さ"},
    {"a pitch raised",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 4});
         d.ws().view.selectedRow = 1;
     },
     [](Desk& d) { d.form.keyDown(kVkF8, 3000); }, "音の高さ"},
    {"a row marked",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 4});
         d.ws().view.selectedRow = 2;
     },
     [](Desk& d) { d.form.keyPress(u'k'); }, "マーク"},
    {"a note deleted in the bar roll",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 4});
         // enterNotes changes the melody without the form, so the roll is redrawn here before its
         // cursor is placed on a column.
         d.form.redrawBarRoll();
         d.ws().view.barRoll.currentColumn = 6;
     },
     [](Desk& d) { d.form.keyPress(u'd'); }, "削除"},
    {"the next minimum note", [](Desk& d) { d.onMelodyPage(); },
     [](Desk& d) { d.form.keyPress(u'm'); }, "最小音符"},
    {"a lead-in box ticked", [](Desk& d) { d.onMelodyPage(); },
     [](Desk& d) { d.form.setLeadInRest(2, true); }, "音符前休符"},
    {"flats chosen",
     [](Desk& d) {
         d.onMelodyPage();
         d.enterNotes({4, 4});
     },
     [](Desk& d) { d.form.chooseAccidentals(0); }, "半音表記"},
};

// Each case gets a new Desk, so no steps or dialogs carry over from one action to the next.
TEST(Undo, EveryActionIsOneStepThatUndoAndRedoTakeBackAndForth) {
    for (const Case& c : kActions) {
        SCOPED_TRACE(c.name);
        Desk desk;
        c.setUp(desk);
        // Forgets what the set-up showed, so that the dialog checks at the end judge the action
        // alone.
        desk.dialogs.clear();
        const Seen before(desk.ws());
        // Often not empty, since a set-up that taps makes steps of its own. Undo must return to
        // this name, which shows that it took back one step and no more.
        const std::string earlierStep = desk.form.undoStepName();
        c.act(desk);
        const Seen after(desk.ws());
        // Guards against an empty proof: if the action were refused, both snapshots would be equal
        // and every undo check below would pass for nothing.
        EXPECT_FALSE(after == before) << "the action changed nothing";
        EXPECT_EQ(desk.form.undoStepName(), c.step);
        EXPECT_EQ(desk.form.redoStepName(), "");

        // The second round shows that a step survives being undone and redone, and can be taken
        // back again with the same result.
        for (int round = 0; round < 2; ++round) {
            desk.form.undo();
            expectSame(Seen(desk.ws()), before);
            EXPECT_EQ(desk.form.undoStepName(), earlierStep);
            EXPECT_EQ(desk.form.redoStepName(), c.step);
            desk.form.redo();
            expectSame(Seen(desk.ws()), after);
            EXPECT_EQ(desk.form.undoStepName(), c.step);
        }
        EXPECT_TRUE(desk.dialogs.allAnswered());
        // Questions are allowed, as the clear asks one, but no action in the table may end in an
        // error message.
        for (const auto& shown : desk.dialogs.shown) {
            EXPECT_NE(shown.kind, ScriptedDialogs::Shown::Kind::Error) << shown.text;
        }
    }
}

class UndoFixture : public FormFixture {
  protected:
    UndoFixture() {
        form.create(settings);
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.focus = Focus::MelodyList;
    }

    MemorySettings settings;
};

// Only the shortening in the middle may be recorded. A step made before it would still be there
// after the one undo, and a step made after it would show its own name instead, so the two name
// checks cover both sides.
TEST_F(UndoFixture, ActionsThatChangeNothingUndoCanTakeBackMakeNoStep) {
    enterNotes({4, 4});
    ws().view.selectedRow = 1;
    form.keyPress(u't');        // refused: no copy source
    form.keyDown(kVkF9, 1000);  // the focus only
    form.keyDown(kVkF9, 1000);
    form.keyPress(u'l');  // the bar roll's cursor and the focus
    // The key before moved the focus away, and the arrow key below has to reach the melody list to
    // shorten the note.
    ws().view.focus = Focus::MelodyList;
    form.keyDown(kVkLeft, 1000);  // a length of 4 shortened: this one is a step
    form.keyDown(kVkF5, 1000);    // refused on row 1
    form.showVersion();
    dialogs.answer({false});
    form.saveFile();  // the melody is not stored: it asks, and No keeps everything
    EXPECT_EQ(form.undoStepName(), "音符の長さ");
    form.undo();
    EXPECT_EQ(form.undoStepName(), "");
    EXPECT_EQ(melody().field(1, Field::Length), "4");
}

TEST_F(UndoFixture, ANewStepAfterUndoForgetsTheStepsUndone) {
    enterNotes({4, 4});
    ws().view.selectedRow = 1;
    form.keyDown(kVkF8, 1000);
    form.keyDown(kVkRight, 1000);
    form.undo();
    EXPECT_EQ(form.redoStepName(), "音符の長さ");
    // Marking the row is a new step on top of the pitch, so the undone lengthening is dropped. The
    // steps left are the pitch and the mark, which the two undos below take back in turn.
    form.keyPress(u'k');
    EXPECT_EQ(form.redoStepName(), "");
    form.redo();  // nothing to redo: nothing happens
    EXPECT_EQ(melody().field(1, Field::Length), "4");
    form.undo();
    form.undo();
    EXPECT_EQ(melody().field(1, Field::NoteNumber), "60");
    EXPECT_FALSE(ws().list.marks.isMarked(1));
    EXPECT_EQ(form.undoStepName(), "");
}

TEST_F(UndoFixture, AThousandStepsAreKeptAndTheOldestGoesBeyond) {
    enterNotes({4});
    ws().view.selectedRow = 1;
    // One more than is kept, and odd, so the row ends up marked. Undoing 1000 toggles, an even
    // number, leaves it marked again; had the first toggle been kept as well, the row would end
    // unmarked.
    constexpr int kSteps = 1001;
    for (int i = 0; i < kSteps; ++i) {
        form.keyPress(u'k');
    }
    EXPECT_TRUE(ws().list.marks.isMarked(1));
    int undone = 0;
    while (!form.undoStepName().empty()) {
        form.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 1000);
    EXPECT_TRUE(ws().list.marks.isMarked(1));  // as the first toggle, which is gone, left it
}

// Undo puts back what the step changed: a name typed after a tap stays when the tap is undone,
// and a recall, which wrote the name, takes its own name back with it.
TEST_F(UndoFixture, EditsMadeSinceAStepStayUnlessTheStepMadeThemToo) {
    fillSampleWork(ws());
    form.storePhraseAsNew();
    ws().view.mode = ws().view.page = kMelodyPage;
    ws().phrase.name = "typed";
    ws().view.selectedPhrase = 0;
    // Overwrites "typed" with the stored name, so the name belongs to this step. The minimum
    // interval set further down does not, which is why undo restores the first and leaves the
    // second.
    form.recallPhrase();
    EXPECT_EQ(ws().phrase.name, "intro");
    dialogs.answer({false});  // a finished melody is kept
    tapAt({1000});
    ws().phrase.name = "renamed";
    ws().work.settings.minimumInterval = "333";
    form.undo();  // the question changed nothing: the recall is the last step
    EXPECT_EQ(ws().phrase.name, "typed");
    EXPECT_EQ(ws().work.settings.minimumInterval, "333");

    // Flag and melody are reset directly, so that the taps below start a new melody without the
    // question asked above.
    ws().changed = false;
    melody().clear();
    // Two steps: the first tap makes the start row, the second adds row 1. One undo takes back
    // only the second, so one row is left.
    tapAt({2000, 2500});
    ws().phrase.name = "after the taps";
    form.undo();
    EXPECT_EQ(melody().size(), 1);
    EXPECT_EQ(ws().phrase.name, "after the taps");
}

// "未保存" follows: back at the book the file holds it clears, anywhere else it is set.
TEST_F(UndoFixture, TheUnsavedFlagFollowsTheBookTheFileHolds) {
    TempFolder folder;
    // Points the save below into the temporary folder.
    ws().work.settings.filePath = folder.prefix();
    fillSampleWork(ws());
    form.storePhraseAsNew();
    EXPECT_TRUE(ws().file.unsaved);
    form.undo();
    EXPECT_FALSE(ws().file.unsaved) << "back at the start, before anything was stored";
    form.redo();
    EXPECT_TRUE(ws().file.unsaved);

    // Saving moves the point of comparison from the empty start to the book with one phrase. From
    // here the flag is clear only at that book, so undoing past it sets the flag just as going
    // beyond it does.
    form.saveFile();
    EXPECT_FALSE(ws().file.unsaved);
    EXPECT_EQ(form.undoStepName(), "フレーズ保存") << "a save is no step of its own";
    ws().phrase.name = "verse";
    form.storePhraseAsNew();
    // Puts a step that leaves the book alone on top of the second store. Undoing it must not clear
    // the flag, since the book still has one phrase more than the file.
    ws().view.selectedRow = 1;
    form.keyDown(kVkF8, 1000);
    form.undo();  // the pitch: the book is still the stored one
    EXPECT_TRUE(ws().file.unsaved);
    form.undo();  // the second store: back at the book the file holds
    EXPECT_FALSE(ws().file.unsaved);
    form.undo();  // the first store: the file holds a phrase this book has not
    EXPECT_TRUE(ws().file.unsaved);
    form.redo();
    EXPECT_FALSE(ws().file.unsaved);
    form.redo();
    EXPECT_TRUE(ws().file.unsaved);
}

TEST_F(UndoFixture, TheChangedFlagFollowsTheMelody) {
    fillSampleWork(ws());
    // Stands for a melody not yet stored, so that the store has a flag to clear and its undo a
    // flag to set again.
    ws().changed = true;
    form.storePhraseAsNew();
    EXPECT_FALSE(ws().changed);
    ws().view.selectedRow = 1;
    form.keyDown(kVkF8, 1000);
    EXPECT_TRUE(ws().changed);
    form.undo();
    EXPECT_FALSE(ws().changed);
    form.undo();  // the store: the melody was not in the book yet
    EXPECT_TRUE(ws().changed);
}

// A work opened with undecodable bytes remembers its file, so that a save over it asks
// first. Undoing the open forgets the file with the phrases it brought.
TEST(Undo, UndoingALossyOpenForgetsItsSource) {
    TempFolder folder;
    std::ifstream sample(kSampleFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    // Puts the single byte 0xFD into the word; the escape ends before the p, which is no hex
    // digit. The sample must contain "sample", because replace throws when find returns npos.
    bytes.replace(bytes.find("sample"), 6, "sam\xFDple");
    const std::string lossy = folder.file("lossy-kvrl.txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the form opens the file.
    std::ofstream(lossy, std::ios::binary) << bytes;
    Desk desk;
    desk.form.openDropped(lossy);
    ASSERT_FALSE(desk.ws().file.openedFrom.path.empty());
    desk.form.undo();
    EXPECT_TRUE(desk.ws().file.openedFrom.path.empty());
    EXPECT_TRUE(desk.ws().work.phrases.empty());
    // Redo must bring back the mark of a lossy source along with the phrases, or a later save
    // would no longer know to ask.
    desk.form.redo();
    EXPECT_TRUE(desk.ws().file.openedFrom.undecoded);
}

}  // namespace
}  // namespace kavrel::testing
