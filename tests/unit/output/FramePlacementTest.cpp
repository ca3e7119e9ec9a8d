/*
 * Checks frameInBlock(), which picks the frame of an audio block where a message goes, or none if
 * it has to wait for a later block. The due frame is rounded to the nearest whole one and then
 * raised to the block's start or to earliestFrame, whichever is later. That puts late messages in
 * at once and keeps messages in order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "output/FramePlacement.h"

namespace kavrel::testing {
namespace {

// The block of frames 1000 to 1255.
constexpr std::int64_t kStart = 1000;
constexpr std::int64_t kFrames = 256;

// earliestFrame is where the message ahead went; an empty frame means that the block leaves the
// message.
struct PlacementCase {
    const char* what;
    double dueFrame;
    std::int64_t earliestFrame;
    std::optional<std::int64_t> frame;
};

TEST(FramePlacement, PlacesEachMessageAtItsFrameInOrderOrLeavesItForALaterBlock) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The block ends before 1000 + 256 = 1256. So 1255.4 rounds to 1255 and fits, 1255.5 rounds to
    // 1256 and waits, and an earliestFrame of 1256 makes even a message due at 1002 wait.
    const PlacementCase cases[] = {
        {"due at the block's first frame", 1000.0, 0, 1000},
        {"rounded down to the nearest frame", 1128.4, 0, 1128},
        {"rounded up from half a frame", 1128.5, 0, 1129},
        {"due at the last frame", 1255.4, 0, 1255},
        {"due in the last half frame: the next block's start", 1255.5, 0, {}},
        {"due at the next block's start", 1256.0, 0, {}},
        {"late: at the block's start", 400.0, 0, 1000},
        {"late, after a message at frame 1010: right after it", 400.0, 1010, 1010},
        {"due before the message ahead of it: right after it", 1100.0, 1140, 1140},
        {"due after the message ahead of it: its own frame", 1200.0, 1140, 1200},
        {"the message ahead went in an earlier block", 1002.0, 900, 1002},
        {"the message ahead went after this block", 1002.0, 1256, {}},
        {"no moment: as a late one", std::numeric_limits<double>::quiet_NaN(), 0, 1000},
        {"no clock yet: as a late one", -kInfinity, 1003, 1003},
        {"endlessly far off", kInfinity, 0, {}},
    };
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(frameInBlock(c.dueFrame, kStart, kFrames, c.earliestFrame), c.frame) << c.what;
    }
}

TEST(FramePlacement, AnEmptyBlockTakesNothing) {
    // A late message would go at the start of a block that has frames; with none, or a negative
    // count, it has to wait too.
    EXPECT_EQ(frameInBlock(400.0, kStart, 0, 0), std::nullopt);
    EXPECT_EQ(frameInBlock(1000.0, kStart, -5, 0), std::nullopt);
}

}  // namespace
}  // namespace kavrel::testing
