/*
 * Checks frameInCycle as plain arithmetic, with no JACK server running. Given a message's send
 * stamp, the latency, a cycle's times and the earliest frame still allowed, it yields a frame
 * inside that cycle, or nothing when the message belongs to a later one. The cases state when a
 * message is due relative to the cycle's start, and dueAt turns that into the send stamp.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/JackEventPlacement.h"

namespace kavrel::testing {
namespace {

// 256 frames in 5,120 µs: 20 µs a frame. Messages sound one period after their send.
constexpr JackCycle kCycle{1'000'000, 1'005'120, 256};
constexpr std::uint64_t kLatency = 5'120;
// A send whose moment falls `usecs` after the cycle's start.
constexpr std::uint64_t dueAt(std::int64_t usecs) {
    // Signed arithmetic lets a message be due before the cycle: dueAt(0) is 994'880 and
    // dueAt(-3'000) is 991'880.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(kCycle.startUsecs - kLatency) +
                                      usecs);
}

struct PlacementCase {
    const char* what;
    std::uint64_t sentUsecs;
    // The message ahead may already hold this frame; sharing it keeps the order.
    std::uint32_t earliestFrame;
    std::optional<std::uint32_t> frame;
};

TEST(JackEventPlacement, PlacesEachMessageAtItsMomentInOrderOrLeavesItForLaterCycles) {
    const PlacementCase cases[] = {
        {"due at the cycle's first frame", dueAt(0), 0, 0},
        {"due half way", dueAt(2'560), 0, 128},
        {"rounded down to the nearest frame", dueAt(29), 0, 1},
        {"rounded up to the nearest frame", dueAt(31), 0, 2},
        {"due at the last frame", dueAt(5'100), 0, 255},
        {"late: at the start", dueAt(-3'000), 0, 0},
        {"late, after a message at frame 10: right after it", dueAt(-3'000), 10, 10},
        {"due before the message ahead of it: right after it", dueAt(100), 40, 40},
        {"due after the message ahead of it: its own frame", dueAt(1'000), 40, 50},
        {"due in the cycle's last half frame: the next cycle's start", dueAt(5'115), 0, {}},
        {"due at the next cycle's start", dueAt(5'120), 0, {}},
        {"due cycles later", dueAt(50'000), 0, {}},
    };
    // At 20 µs a frame, 29 µs is 1.45 frames and gives 1, while 31 µs is 1.55 and gives 2. 5'115
    // µs rounds to 256, one past the last frame, so nothing is returned.
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(frameInCycle(c.sentUsecs, kLatency, kCycle, c.earliestFrame), c.frame) << c.what;
    }
}

TEST(JackEventPlacement, ACycleWithoutTimesPlacesByOrderAlone) {
    // Start and end coincide, so no frame length can be derived from them.
    const JackCycle untimed{kCycle.startUsecs, kCycle.startUsecs, 256};
    EXPECT_EQ(frameInCycle(dueAt(1'000), kLatency, untimed, 0), 0u);
    EXPECT_EQ(frameInCycle(dueAt(50'000), kLatency, untimed, 7), 7u);
    const JackCycle empty{kCycle.startUsecs, kCycle.nextUsecs, 0};
    EXPECT_EQ(frameInCycle(dueAt(0), kLatency, empty, 0), std::nullopt);
}

TEST(JackEventPlacement, AMessageWhoseMomentHasPassedByTheServersClockGoesNow) {
    // The server stalled: the cycle processed now began, by its times, 30 ms ago.
    JackCycle lagging = kCycle;
    // 29'000 µs lies far past the cycle's end at 5'120 but before this moment, so the message is
    // already late and takes the earliest frame.
    lagging.processUsecs = kCycle.startUsecs + 30'000;
    EXPECT_EQ(frameInCycle(dueAt(29'000), kLatency, lagging, 12), 12u);
    EXPECT_EQ(frameInCycle(dueAt(30'000), kLatency, lagging, 0), 0u);
    EXPECT_EQ(frameInCycle(dueAt(30'001), kLatency, lagging, 0), std::nullopt);
    EXPECT_EQ(frameInCycle(dueAt(2'560), kLatency, lagging, 0), 128u) << "its own frame still";
}

}  // namespace
}  // namespace kavrel::testing
