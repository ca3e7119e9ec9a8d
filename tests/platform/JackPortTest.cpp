/*
 * Drives the program's MIDI output from the form down to a real JACK port and reads the bytes back
 * through an RtMidi input. The fixture opens that input as a virtual port, finds it by name among
 * the output's destinations and polls it for messages. The tests cover a whole preview, the
 * fallback when a chosen port is missing, and the error from opening such a port directly.
 */
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "JackServerTest.h"
#include "ScriptedDialogs.h"
#include "form/MainForm.h"
#include "output/Preview.h"
#include "platform/SystemMidiOutput.h"
#include "platform/SystemMidiPorts.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

class JackPortTest : public JackServerTest {
  protected:
    void SetUp() override {
        JackServerTest::SetUp();
        // Returning from the base SetUp does not end this one, so a skipped test has to stop here
        // before it opens a JACK client.
        if (IsSkipped()) {
            return;
        }
        input_ = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "KavrelTestIn");
        // RtMidi drops sysex, timing and active sensing by default; letting them through makes any
        // stray message show up in the comparison.
        input_->ignoreTypes(false, false, false);
        // A virtual port is registered without connecting to anything, which leaves the connection
        // to the output under test.
        input_->openVirtualPort("in");
    }

    // The input's port among the output's destinations.
    std::string inputPortName() {
        for (const std::string& name : output_.destinations()) {
            // Matches on part of the name, but returns the full one, because choose needs it
            // exactly as offered. An empty result means the input is not listed.
            if (name.find("KavrelTestIn") != std::string::npos) {
                return name;
            }
        }
        return {};
    }

    // What arrived at the input, waiting until `count` messages have come or time ran out.
    std::vector<Bytes> received(std::size_t count) {
        std::vector<Bytes> result;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (result.size() < count && std::chrono::steady_clock::now() < giveUp) {
            Bytes message;
            // Does not block: with nothing queued the message stays empty, hence the short sleep
            // before the next try.
            input_->getMessage(&message);
            if (message.empty()) {
                std::this_thread::sleep_for(5ms);
            } else {
                result.push_back(message);
            }
        }
        return result;
    }

    SystemMidiOutput output_{""};  // no built-in synthesizer: only the system's ports
    std::unique_ptr<RtMidiIn> input_;
};

TEST_F(JackPortTest, ThePreviewArrivesInOrderWithItsBytes) {
    const std::string port = inputPortName();
    ASSERT_FALSE(port.empty()) << "the test's input is not offered";
    output_.choose(port);

    ScriptedDialogs dialogs;
    MainForm form(dialogs);
    Workspace& ws = form.workspace();
    ws.output.port.setOutput(&output_);
    std::vector<MelodyRow> rows{MelodyRow::startRow()};
    for (int note : {60, 67, 64}) {
        MelodyRow row = MelodyRow::enteredNote(1);
        row[Field::NoteNumber] = std::to_string(note);
        rows.push_back(row);
    }
    ws.melody.replaceAll(rows);
    ws.work.settings.resolution = "30";
    form.previewToEnd(9);
    // No window is running, so the loop itself calls outputProgress after each wait, until the run
    // is gone.
    while (ws.output.run) {
        ws.output.run->player->waitForEvents(100ms);
        form.outputProgress();
    }
    // The text after << is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().front();
    shutdownOutput(ws);  // the port stays open until the window closes

    // One program change on the first channel, then a note-on and note-off pair on the second for
    // each of the three notes: 1 + 3 * 2 = 7 messages, with no note overlapping the next.
    const std::vector<Bytes> expected = {
        {0xC0, 0},       {0x91, 60, 127}, {0x81, 60, 127}, {0x91, 67, 127},
        {0x81, 67, 127}, {0x91, 64, 127}, {0x81, 64, 127},
    };
    // Waits for 7 + 32 = 39 messages, but only the first 7 are required; whatever follows them
    // must be a control change.
    auto arrived = received(expected.size() + 32);  // then the reset's controllers
    ASSERT_GE(arrived.size(), expected.size());
    EXPECT_EQ(std::vector<Bytes>(arrived.begin(), arrived.begin() + 7), expected);
    for (std::size_t i = expected.size(); i < arrived.size(); ++i) {
        EXPECT_EQ(arrived[i][0] & 0xF0, 0xB0) << "the reset sends controllers only";
    }
}

TEST_F(JackPortTest, AChosenPortThatIsGoneFallsBackToTheDefault) {
    const std::string port = inputPortName();
    ASSERT_FALSE(port.empty());
    output_.choose("a port that was unplugged");
    EXPECT_EQ(output_.effectiveDestination(), output_.destinations().front());
    output_.choose(port);
    EXPECT_EQ(output_.effectiveDestination(), port);
    // Destroying the input closes its JACK client and with it the port, while the output still has
    // that name chosen.
    input_.reset();  // the port goes away
    EXPECT_NE(output_.effectiveDestination(), port);
}

TEST_F(JackPortTest, APortThatIsGoneIsReportedByItsName) {
    // Opening by name at this level has no fallback: the missing port comes back as an error
    // instead of being replaced by the default.
    SystemMidiPorts ports;
    const std::string name = "a port that was unplugged";
    EXPECT_EQ(ports.open(name), (OutputError{OutputError::Cause::PortGone, name, ""}));
}

}  // namespace
}  // namespace kavrel::testing
