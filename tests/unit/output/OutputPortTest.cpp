// The port stays open between commands and opens on the opener's thread: a command waits for
// the open and starts when the window hears of it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FormFixture.h"
#include "HeldOpener.h"
#include "HeldWorkThreads.h"
#include "ManualClock.h"
#include "RecordingMidiOutput.h"
#include "output/Preview.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

// Connects the port to a recording output and a manual clock, so that the open, send, reset and
// close calls can be compared as a list.
class OutputPortTest : public FormFixture {
  protected:
    OutputPortTest() {
        ws().output.port.setOutput(&output);
        ws().output.clock = &clock;
        enterNotes({1, 1});
        ws().work.settings.resolution = "10";
    }
    // The port and the clock pointer in ws() refer to members of this class, which are destroyed
    // before the base fixture, so the output must be shut down here.
    ~OutputPortTest() override { shutdownOutput(ws()); }

    // Swaps in an opener that holds its tasks until the test runs them. ws().output owns it, so
    // the reference is good only until the opener is replaced.
    HeldOpener& holdOpens() {
        auto opener = std::make_unique<HeldOpener>();
        HeldOpener& held = *opener;
        ws().output.opener = std::move(opener);
        return held;
    }

    void playToEnd() {
        // Lets the player work and the form take in its progress, in turn, until the form drops
        // the run. The limit of 200 rounds turns a stuck command into a failed test.
        for (int i = 0; ws().output.run && i < 200; ++i) {
            ws().output.run->player->waitForEvents(100ms);
            form.outputProgress();
        }
        ASSERT_FALSE(ws().output.run) << "the command did not end";
    }

    int noteOns() const {
        int count = 0;
        for (const ShortMessage& m : output.messages()) {
            // The upper four bits of the status give the kind of message and the lower four the
            // channel, so note-ons on any channel count.
            count += (m.status & 0xF0) == 0x90;
        }
        return count;
    }

    ManualClock clock;
    RecordingMidiOutput output{clock};
};

TEST_F(OutputPortTest, StaysOpenAcrossCommandsUntilAnotherOutputIsChosenOrTheWindowCloses) {
    form.playTestNote();
    playToEnd();
    form.previewToEnd(9);
    playToEnd();
    auditionNote(ws(), 64, 100);
    playToEnd();
    // One test note, two melody notes and one audition.
    EXPECT_EQ(noteOns(), 4);
    const Calls opened = {"open", "send"};
    Calls calls = output.calls();
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 2), opened);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open"), 1) << "opened once";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "close"), 0);

    output.clear();
    form.outputChosen();
    EXPECT_EQ(output.calls(), (Calls{"reset", "close"}));
    form.playTestNote();
    playToEnd();
    calls = output.calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(Calls(calls.begin() + 2, calls.begin() + 4), opened)
        << "the next command opens the new choice";

    output.clear();
    shutdownOutput(ws());
    EXPECT_EQ(output.calls(), (Calls{"reset", "close"}));
}

TEST_F(OutputPortTest, ACommandWaitsForTheOpenAndStartsWhenTheWindowHearsOfIt) {
    HeldOpener& opener = holdOpens();
    int wakes = 0;
    ws().output.wake = [&] { ++wakes; };
    form.playTestNote();
    EXPECT_TRUE(output.calls().empty()) << "nothing opened on the window thread";
    EXPECT_FALSE(ws().output.run);

    // While it waits it owns the output like a sounding test note.
    form.previewToEnd(9);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"試聴中です"});
    auditionNote(ws(), 64, 100);
    EXPECT_EQ(opener.tasks.size(), 1u) << "one open";

    // Running the open only calls wake. The player is started later by outputProgress, which the
    // form runs on the window thread.
    opener.runAll();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(noteOns(), 0) << "the player starts on the window thread";
    form.outputProgress();
    playToEnd();
    // Neither the refused preview nor the audition of note 64 has left a message.
    EXPECT_EQ(output.messages(),
              (std::vector<ShortMessage>{programChange(), noteOn(60), noteOff(60)}));
}

TEST_F(OutputPortTest, StopBeforeTheOpenEndsMeansThePreviewNeverStarts) {
    HeldOpener& opener = holdOpens();
    ws().view.mode = ws().view.page = kMelodyPage;
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 1;
    form.previewToEnd(9);
    EXPECT_TRUE(previewRunning(ws()));
    form.keyDown(kVkF8, 1000);
    EXPECT_EQ(melody().field(1, Field::NoteNumber), "60") << "the melody stays while it waits";
    form.stopPreview();
    EXPECT_FALSE(previewRunning(ws()));
    // Stopping does not cancel the open itself: it completes and sends its program change, but no
    // player starts.
    opener.runAll();
    form.outputProgress();
    EXPECT_FALSE(ws().output.run);
    EXPECT_EQ(output.messages(), std::vector<ShortMessage>{programChange()});
    EXPECT_TRUE(ws().output.port.isOpen()) << "kept for the next command";
}

TEST_F(OutputPortTest, AnotherOutputChosenWhileOpeningIsTheOneThatPlays) {
    HeldOpener& opener = holdOpens();
    output.offered = {"KavrelTestIn:in", "Midi Through:Midi Through Port-0"};
    form.playTestNote();
    output.choose("Midi Through:Midi Through Port-0");
    form.outputChosen();
    opener.runAll();  // the first open, its close, the open of the new choice
    form.outputProgress();
    playToEnd();
    // The first port is opened, given its program change, then reset and closed without a note.
    // The second gets the program change, the note-on and the note-off.
    const Calls expected = {"open", "send", "reset", "close", "open", "send", "send", "send"};
    EXPECT_EQ(output.calls(), expected);
    EXPECT_EQ(output.opened(), "Midi Through:Midi Through Port-0");
    EXPECT_EQ(noteOns(), 1);
}

TEST_F(OutputPortTest, AFailedOpenIsReportedOnceTheOpenerIsDone) {
    HeldOpener& opener = holdOpens();
    output.openFailure = OutputError{OutputError::Cause::NoOutput, "", ""};
    form.playTestNote();
    EXPECT_TRUE(dialogs.shown.empty());
    opener.runAll();
    form.outputProgress();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Error);
    EXPECT_FALSE(ws().output.run);
    // runAll has emptied the queue, so the one task counted next is a fresh open posted after the
    // failure.
    form.playTestNote();  // tried again
    EXPECT_EQ(opener.tasks.size(), 1u);
}

// Each task is posted while the ones before may still run: a later one must not overtake, so
// one thread runs them all in turn, and the next post after it ended starts another.
TEST(ThreadOpener, RunsTheTasksInOrderOnOneThreadAtATime) {
    // Declared before the opener, as is order, because the opener still runs remaining tasks when
    // it is destroyed and these must outlive it.
    HeldWorkThreads threads;
    std::vector<int> order;
    {
        ThreadOpener opener(threads);
        for (int i = 0; i < 3; ++i) {
            opener.post([&, i] { order.push_back(i); });
        }
        EXPECT_TRUE(order.empty()) << "not on the posting thread";
        EXPECT_EQ(threads.started(), 1) << "a thread per task lets a later one overtake";
        threads.runAll();
        opener.finish();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

        // The first thread ended with the last task, so this post has to start a second one.
        opener.post([&] { order.push_back(3); });
        EXPECT_EQ(threads.started(), 2);
        threads.runAll();
        opener.finish();
        EXPECT_EQ(order.back(), 3);
        opener.post([&] { order.push_back(4); });
    }
    EXPECT_EQ(order.back(), 4) << "dropping the opener runs what is still posted";
}

TEST(ThreadOpener, RunsTheTasksOffThePostingThread) {
    ThreadOpener opener;
    std::thread::id ranOn;
    opener.post([&] { ranOn = std::this_thread::get_id(); });
    // Waits until the task has ended, so that ranOn is written before it is read.
    opener.finish();
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace kavrel::testing
