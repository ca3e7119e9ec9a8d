// Saving and opening with their slow part held by a fake runner, as the window runs it on a
// thread of its own: the progress shown, the completion applied on the window's side, the
// same messages as a save or an open run at once, and the work used meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "HeldJobRunner.h"
#include "PhraseSamples.h"
#include "TempFolder.h"
#include "phrases/PhraseFile.h"

namespace kavrel::testing {
namespace {

// The expected bytes of a saved sample work, and also the file that the tests open.
const std::string kSampleFile = std::string(KAVREL_FIXTURES) + "/sample-kvrl.txt";

class BackgroundFileTest : public FormFixture {
  protected:
    // The sample is stored as one phrase and the dialogs are emptied before the runner is
    // installed, so a test starts with no messages and every later save or open is held until it
    // runs the jobs.
    BackgroundFileTest() {
        fillSampleWork(ws());
        form.storePhraseAsNew();
        ws().work.settings.filePath = folder.prefix();
        dialogs.clear();
        form.useJobRunner(runner);
    }

    // Where a save of the sample work ends up; the folder is temporary, so the fixture file itself
    // is not written to.
    std::string path() const { return folder.file("sample-kvrl.txt"); }

    // Runs every held job, collecting the progress texts shown on the way.
    std::vector<std::string> runAll() {
        // One job may leave another behind it, as a save does with its encoding and its writing,
        // so the loop goes on until the runner holds nothing. The progress is read inside the
        // callback because it is cleared again once the task has ended.
        std::vector<std::string> shown;
        while (runner.holding()) {
            runner.runNext([&] { shown.push_back(ws().view.fileProgress); });
        }
        return shown;
    }

    HeldJobRunner runner;
    TempFolder folder;
};

// Percents as the status bar shows them, rising, ending at 100.
void expectRisingPercents(const std::vector<std::string>& shown, const std::string& caption) {
    // An ASSERT leaves just this helper, not the calling test. An empty list must stop here, since
    // back() below needs an element.
    ASSERT_FALSE(shown.empty());
    int last = -1;
    for (const std::string& text : shown) {
        // rfind with position 0 looks at the start of the text alone, so this tests for a prefix.
        // The number then begins one byte after the caption, and stoi stops at the percent sign:
        // "保存中… 45%" gives 45.
        ASSERT_EQ(text.rfind(caption + " ", 0), 0u) << text;
        ASSERT_EQ(text.back(), '%') << text;
        const int percent = std::stoi(text.substr(caption.size() + 1));
        // Equal neighbours are allowed, as two reports may round to the same percent; starting
        // from -1 lets the first be 0.
        EXPECT_GE(percent, last) << text;
        last = percent;
    }
    EXPECT_EQ(shown.back(), caption + " 100%");
}

TEST_F(BackgroundFileTest, ASaveShowsItsProgressAndEndsOnTheWindowsSide) {
    // Set beforehand so that the flag can be seen to survive the start of the save and to be
    // cleared by its completion.
    ws().file.unsaved = true;
    form.saveFile();
    EXPECT_TRUE(form.fileTaskRunning());
    EXPECT_EQ(ws().view.fileProgress, "保存中…");
    // Starting the save has written nothing yet: the file, the cleared flag and the message all
    // wait for the jobs.
    EXPECT_FALSE(std::filesystem::exists(path()));
    EXPECT_TRUE(ws().file.unsaved);
    EXPECT_TRUE(dialogs.texts().empty());

    expectRisingPercents(runAll(), "保存中…");
    EXPECT_FALSE(form.fileTaskRunning());
    EXPECT_EQ(ws().view.fileProgress, "");
    EXPECT_EQ(readBytes(path()), readBytes(kSampleFile));
    EXPECT_FALSE(ws().file.unsaved);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"保存しました\n" + path()});
}

TEST_F(BackgroundFileTest, AnOpenShowsItsProgressAndChangesTheWorkOnlyWhenItEnds) {
    // The work is made to differ from the file in both phrases and title, so that the moment of
    // the change can be seen.
    ws().work.phrases.clear();
    ws().work.settings.title = "other";
    form.openDropped(kSampleFile);
    EXPECT_EQ(ws().view.fileProgress, "読み込み中…");
    EXPECT_TRUE(ws().work.phrases.empty());

    expectRisingPercents(runAll(), "読み込み中…");
    EXPECT_EQ(ws().view.fileProgress, "");
    ASSERT_EQ(ws().work.phrases.size(), 1);
    EXPECT_EQ(ws().work.settings.title, "sample");
    EXPECT_TRUE(dialogs.texts().empty());
    // The open is one step: undo takes it back.
    form.undo();
    EXPECT_TRUE(ws().work.phrases.empty());
}

// The messages of a failed save or open are the same whether the job ran at once or later.
TEST_F(BackgroundFileTest, FailuresReachTheUserAsTheSameMessages) {
    // Each action takes its form as a parameter because it runs twice: on a form without a held
    // runner and on the fixture's form.
    struct Case {
        const char* what;
        std::function<void(MainForm&)> act;
    };
    const std::string missingFolder = folder.prefix() + "missing/";
    const Case cases[] = {
        {"a save into a missing folder",
         [&](MainForm& f) {
             f.workspace().work.settings.filePath = missingFolder;
             f.saveFile();
         }},
        {"an open of a missing file",
         [&](MainForm& f) { f.openDropped(folder.file("gone-kvrl.txt")); }},
        {"an open of a file without #START",
         [&](MainForm& f) {
             writeBytes(folder.file("bad-kvrl.txt"), "TITLE\r\n");
             f.openDropped(folder.file("bad-kvrl.txt"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogs atOnceDialogs;
        // The reference: no runner is given to this form, so its messages are complete when the
        // action returns.
        MainForm atOnce(atOnceDialogs);
        fillSampleWork(atOnce.workspace());
        atOnce.storePhraseAsNew();
        atOnceDialogs.clear();
        c.act(atOnce);

        dialogs.clear();
        c.act(form);
        // Even a failure is not reported while the jobs are held; the message comes with the
        // completion.
        EXPECT_TRUE(dialogs.texts().empty());
        runAll();
        // Without this, two forms that both said nothing would count as equal.
        ASSERT_FALSE(atOnceDialogs.shown.empty());
        ASSERT_EQ(dialogs.shown.size(), atOnceDialogs.shown.size());
        for (std::size_t i = 0; i < dialogs.shown.size(); ++i) {
            EXPECT_EQ(dialogs.shown[i].kind, atOnceDialogs.shown[i].kind);
            EXPECT_EQ(dialogs.shown[i].text, atOnceDialogs.shown[i].text);
        }
        EXPECT_FALSE(form.fileTaskRunning());
        EXPECT_EQ(ws().view.fileProgress, "");
    }
}

// The file holds the work as it was when the save began; what changed meanwhile stays unsaved.
TEST_F(BackgroundFileTest, AWorkChangedDuringItsSaveStaysUnsaved) {
    // Each change happens between the encoding and the writing. The third leaves the phrases in
    // the order they had before the two moves, yet a further phrase was stored, and the work must
    // still count as unsaved.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a phrase stored",
         [&] {
             ws().phrase.name = "more";
             form.storePhraseAsNew();
         }},
        {"the title typed", [&] { ws().work.settings.title = "renamed"; }},
        {"a phrase moved, then moved back",
         [&] {
             ws().phrase.name = "second";
             form.storePhraseAsNew();
             ws().view.selectedPhrase = 1;
             form.phraseUp();
             form.phraseDown();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from the sample with one stored phrase, whatever the case before
        // it changed.
        fillSampleWork(ws());
        ws().work.phrases.clear();
        form.storePhraseAsNew();
        // Otherwise the file from the case before would satisfy the byte comparison even if this
        // save wrote nothing.
        std::filesystem::remove(path());
        dialogs.clear();
        form.saveFile();
        runner.runNext();  // the checks and the encoding; the writing is held
        c.change();
        EXPECT_TRUE(dialogs.texts().empty());
        runAll();
        // The bytes were fixed before the change, so the file shows the sample and not the changed
        // work, and a title typed meanwhile does not move it to another path either.
        EXPECT_EQ(readBytes(path()), readBytes(kSampleFile));
        EXPECT_TRUE(ws().file.unsaved);
    }
}

TEST_F(BackgroundFileTest, WhatASaveOrAnOpenCannotAllowIsRefusedWhileItRuns) {
    const std::string saving = "ファイルを保存中です。保存が終わってから、もう一度操作してください";
    const std::string opening =
        "ファイルを読み込み中です。読み込みが終わってから、もう一度操作してください";
    // While a save runs, a second save or an open is refused, but editing goes on because the file
    // is made from what was already encoded. While an open runs every one of these actions is
    // refused, since its completion replaces the work.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool refusedWhileSaving;
        bool asks;  // the action asks first when it is not refused
    };
    const Case cases[] = {
        {"another save", [&] { form.saveFile(); }, true, false},
        {"an open", [&] { form.openDropped(kSampleFile); }, true, false},
        {"a phrase stored",
         [&] {
             ws().phrase.name = "more";
             form.storePhraseAsNew();
         },
         false, false},
        {"the last phrase deleted", [&] { form.deleteLastPhrase(); }, false, true},
        {"undo", [&] { form.undo(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillSampleWork(ws());
        ws().work.phrases.clear();
        form.storePhraseAsNew();
        ws().changed = false;
        form.saveFile();
        ASSERT_TRUE(form.fileTaskRunning());
        dialogs.clear();
        // An answer is queued just for an action that will ask, so that allAnswered below proves
        // the question was really put.
        if (c.asks && !c.refusedWhileSaving) {
            dialogs.answer({true});
        }
        c.act();
        const std::vector<std::string> shown = dialogs.texts();
        if (c.refusedWhileSaving) {
            EXPECT_EQ(shown, std::vector<std::string>{saving});
        } else {
            // The action may show messages of its own, such as the question before a deletion; the
            // refusal alone must be absent.
            EXPECT_EQ(std::count(shown.begin(), shown.end(), saving), 0);
        }
        // The save has to end before the open below can start, or the open would itself be
        // refused.
        runAll();
        EXPECT_TRUE(dialogs.allAnswered());

        // A copy of the book, so its revision can be compared after the refused action: an equal
        // revision shows that the action did not touch the phrases.
        const PhraseBook before = ws().work.phrases;
        form.openDropped(kSampleFile);
        dialogs.clear();
        c.act();
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{opening});
        EXPECT_EQ(ws().work.phrases.revision(), before.revision());
        // Lets the open finish, so that the next case does not begin with a task still running.
        runAll();
    }
}

}  // namespace
}  // namespace kavrel::testing
