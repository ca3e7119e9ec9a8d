/*
 * Runs JackMidiClient, and SystemMidiPorts above it, against a live JACK server, with a
 * JackMidiReceiver as the destination. Each send on client_ takes one stamp from StampingClock,
 * which decides when the message falls due, and the receiver records the cycle and offset at which
 * it arrived. The tests compare the two, so the order of sends, stamps and arrivals must match one
 * to one. Shifting the clock before a send makes that message due later without any waiting.
 */
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "JackMidiReceiver.h"
#include "JackServerTest.h"
#include "output/OutputError.h"
#include "platform/JackMidiClient.h"
#include "platform/SystemMidiPorts.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

// The server's clock, moved on by `ahead` and keeping every stamp it gave.
struct StampingClock {
    // Applies to stamps taken from now on; messages already sent keep the stamp they have.
    std::atomic<std::int64_t> aheadUsecs{0};
    std::mutex mutex;
    std::vector<std::uint64_t> stamps;

    // The returned function holds this object's address, so the object must stay in place and
    // outlive whoever calls the clock.
    JackMidiClient::Clock clock() {
        return [this] {
            const auto stamp = static_cast<std::uint64_t>(
                static_cast<std::int64_t>(jack_get_time()) + aheadUsecs.load());
            std::lock_guard lock(mutex);
            stamps.push_back(stamp);
            return stamp;
        };
    }
};

class JackMidiClientTest : public JackServerTest {
  protected:
    void SetUp() override {
        JackServerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // receiver would be opened with no server to talk to.
        if (IsSkipped()) {
            return;
        }
        receiver_ = std::make_unique<JackMidiReceiver>("KavrelTestReceiver");
        ASSERT_TRUE(receiver_->ready());
    }

    // The bytes of a note-on with velocity 127, as the receiver reports them; noteMessage builds
    // the same bytes for sending.
    static Bytes note(int number) { return {0x91, static_cast<unsigned char>(number), 127}; }
    static ShortMessage noteMessage(int number) {
        return {0x91, static_cast<std::uint8_t>(number), 127};
    }
    // Drops the arrival times, so that order and content can be compared in one assertion.
    static std::vector<Bytes> messages(const std::vector<JackMidiReceiver::Arrival>& arrivals) {
        std::vector<Bytes> result;
        for (const auto& arrival : arrivals) {
            result.push_back(arrival.message());
        }
        return result;
    }

    // Must stay declared before client_, whose clock points into it. Members are destroyed in
    // reverse order, so the receiver goes first, then the client, then the clock.
    StampingClock stamping_;
    JackMidiClient client_{stamping_.clock()};
    std::unique_ptr<JackMidiReceiver> receiver_;
};

TEST_F(JackMidiClientTest, OffersTheReceiverAndConnectsWithOnePeriodOfLatency) {
    const auto offered = client_.destinations();
    EXPECT_NE(std::find(offered.begin(), offered.end(), receiver_->portName()), offered.end());
    ASSERT_EQ(client_.connect(receiver_->portName()), std::nullopt);
    EXPECT_TRUE(client_.connected());
    // One period of 2048 frames at 48 kHz, cut by the integer division from 42'666.67 to 42'666
    // µs.
    EXPECT_EQ(client_.latencyUsecs(), 2048u * 1'000'000 / 48'000);
    client_.disconnect();
    EXPECT_FALSE(client_.connected());
    EXPECT_EQ(client_.send(noteMessage(60)), std::nullopt) << "nothing to send to is no failure";
}

TEST_F(JackMidiClientTest, NotesArriveInOrderSpacedAsTheyWereSent) {
    ASSERT_EQ(client_.connect(receiver_->portName()), std::nullopt);
    constexpr int kNotes = 40;
    for (int i = 0; i < kNotes; ++i) {
        ASSERT_EQ(client_.send(noteMessage(40 + i)), std::nullopt);
        std::this_thread::sleep_for(1ms);  // spread over the cycle; the spacing is not asserted
    }
    const auto arrivals = receiver_->received(kNotes);
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(kNotes));
    // One stamp per send is what allows stamps[i] to be paired with arrivals[i] below.
    ASSERT_EQ(stamping_.stamps.size(), static_cast<std::size_t>(kNotes));
    const double framesPerUsec = receiver_->sampleRate() / 1e6;
    // Counts the pairs whose spacing was really checked, so that the test cannot pass by skipping
    // them all.
    int compared = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i].message(), note(40 + static_cast<int>(i)));
        if (i == 0) {
            continue;
        }
        const auto& before = arrivals[i - 1];
        const auto& after = arrivals[i];
        EXPECT_LE(before.frame(), after.frame()) << "note " << i << " overtook the one before";
        // Inside one cycle the offsets follow the stamps; across cycles the server's estimate of
        // its cycle's start moves. A message at offset 0 may have been late and held back there.
        if (before.cycleFrame != after.cycleFrame || before.offset == 0) {
            continue;
        }
        // Stamps 1'100 µs apart at 48 kHz are 52.8 frames apart, so an offset difference of 52 or
        // 53 passes with the tolerance of about 1.05.
        const double stampFrames =
            static_cast<double>(stamping_.stamps[i] - stamping_.stamps[i - 1]) * framesPerUsec;
        const double frames = after.offset - before.offset;
        // Each offset is rounded to the nearest frame; the server's rate estimate adds a trace.
        EXPECT_NEAR(frames, stampFrames, 1.0 + 1e-3 * stampFrames) << "note " << i;
        ++compared;
    }
    EXPECT_GT(compared, 0) << "no two notes arrived in one cycle";
}

TEST_F(JackMidiClientTest, AMessageDueInALaterCycleHoldsBackTheOnesBehindIt) {
    ASSERT_EQ(client_.connect(receiver_->portName()), std::nullopt);
    const auto period = static_cast<std::int64_t>(client_.latencyUsecs());
    // Puts the first message's moment four periods from now, counting the latency, while the two
    // sent after it are due after one. They still have to wait, because sending order outranks the
    // stamps.
    stamping_.aheadUsecs = 3 * period;
    ASSERT_EQ(client_.send(noteMessage(60)), std::nullopt);
    stamping_.aheadUsecs = 0;
    ASSERT_EQ(client_.send(noteMessage(61)), std::nullopt);
    ASSERT_EQ(client_.send(noteMessage(62)), std::nullopt);

    const auto arrivals = receiver_->received(3);
    // Must hold before the indexing below, which relies on exactly three arrivals.
    ASSERT_EQ(messages(arrivals), (std::vector<Bytes>{note(60), note(61), note(62)}));
    EXPECT_EQ(arrivals[1].cycleFrame, arrivals[0].cycleFrame) << "held back until the first";
    EXPECT_EQ(arrivals[2].cycleFrame, arrivals[0].cycleFrame);
    EXPECT_LE(arrivals[0].offset, arrivals[1].offset);
    EXPECT_LE(arrivals[1].offset, arrivals[2].offset);
    // The first sounds one period after its stamp, three periods after the others were sent.
    const double frameUsecs = 1e6 / receiver_->sampleRate();
    // The tolerance is one frame, about 20.8 µs at 48 kHz, since an event can only be placed on a
    // whole frame.
    EXPECT_NEAR(arrivals[0].usecs(), static_cast<double>(stamping_.stamps[0] + period), frameUsecs);
}

TEST_F(JackMidiClientTest, DisconnectingWithMessagesQueuedDropsThemAndConnectsAgain) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(client_.connect(receiver_->portName()), std::nullopt);
        stamping_.aheadUsecs = 60'000'000;  // a minute ahead: nothing falls due meanwhile
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(client_.send(noteMessage(i)), std::nullopt);
        }
        // The 100 messages are still waiting here. Any that outlived the disconnect would show in
        // the count below, or beside note 64 after the last connect.
        client_.disconnect();
        stamping_.aheadUsecs = 0;
    }
    EXPECT_EQ(receiver_->count(), 0u);
    ASSERT_EQ(client_.connect(receiver_->portName()), std::nullopt);
    ASSERT_EQ(client_.send(noteMessage(64)), std::nullopt);
    // received returns everything that has come, not just the one message waited for, so the
    // comparison also rejects an extra arrival that came before it.
    EXPECT_EQ(messages(receiver_->received(1)), std::vector<Bytes>{note(64)});
}

// Goes through SystemMidiPorts, so the stamping clock plays no part. Closing at once after sending
// must still deliver the whole queue, where disconnecting the client above drops messages not yet
// due.
TEST_F(JackMidiClientTest, SilenceAndCloseRightAfterTheNotesHandEverythingOverInOrder) {
    SystemMidiPorts ports;
    constexpr int kRounds = 5;
    constexpr int kNotes = 50;
    constexpr int kSilence = 32;  // all notes off and all sound off on 16 channels
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(ports.open(receiver_->portName()), std::nullopt);
        for (int i = 0; i < kNotes; ++i) {
            ASSERT_EQ(ports.send(noteMessage(i)), std::nullopt);
        }
        ports.silence();
        ports.close();
    }
    // Five rounds of 82 messages make 410, well within the receiver's default capacity.
    const auto arrivals = receiver_->received(kRounds * (kNotes + kSilence));
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(kRounds * (kNotes + kSilence)));
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kNotes + kSilence; ++i) {
            // Arrivals lie round after round: the first silencing message of round 2 is at 2 * 82
            // + 50 = 214.
            const auto& arrival =
                arrivals[static_cast<std::size_t>(round * (kNotes + kSilence) + i)];
            if (i < kNotes) {
                EXPECT_EQ(arrival.message(), note(i)) << "round " << round;
            } else {
                // The mask removes the channel, so a control change on any of the 16 channels
                // passes.
                EXPECT_EQ(arrival.bytes[0] & 0xF0, 0xB0) << "round " << round;
            }
        }
    }
}

TEST_F(JackMidiClientTest, ADestinationThatGoesAwayIsReportedByItsName) {
    const std::string port = receiver_->portName();
    ASSERT_EQ(client_.connect(port), std::nullopt);
    ASSERT_EQ(client_.send(noteMessage(60)), std::nullopt);
    receiver_->close();
    // The server tells its clients about the port on its own thread, a moment later.
    std::optional<OutputError> failure;
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    // Sends may go on succeeding until the notice arrives, so the test polls, and fails after five
    // seconds without an error.
    while (!failure && std::chrono::steady_clock::now() < giveUp) {
        failure = client_.send(noteMessage(60));
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, (OutputError{OutputError::Cause::PortGone, port, ""}));
    EXPECT_NE(outputErrorMessage(*failure).find("MIDIポート「" + port + "」が見つかりません"),
              std::string::npos);
    EXPECT_EQ(client_.send(noteMessage(60)), failure) << "it stays gone until closed";
    client_.disconnect();
    // Disconnecting clears the remembered failure, but the port no longer exists, so a new connect
    // fails for the same reason.
    EXPECT_EQ(client_.connect(port), (OutputError{OutputError::Cause::PortGone, port, ""}));
}

}  // namespace
}  // namespace kavrel::testing
