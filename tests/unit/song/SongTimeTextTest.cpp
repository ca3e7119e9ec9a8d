/*
 * Checks the minutes, seconds and tenths shown for a song position, given in milliseconds or in
 * frames at a sample rate. Times are cut down rather than rounded, so a tenth shows once it has
 * been reached, and minutes run on past 60 without an hours field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "song/SongTimeText.h"

namespace kavrel::testing {
namespace {

TEST(SongTimeTextTest, TruncatesToTheTenthReached) {
    const struct {
        double ms;
        const char* text;
    } cases[] = {
        {0, "0:00.0"},
        {99.9, "0:00.0"},
        {100, "0:00.1"},
        {83456, "1:23.4"},
        {59960, "0:59.9"},
        {59999.99, "0:59.9"},
        {60000, "1:00.0"},
        {600000, "10:00.0"},
        {3600000, "60:00.0"},
        // 13,230 frames at 44.1 kHz are 300 ms, computed a hair under.
        {13230 * 1000.0 / 44100, "0:00.3"},
        {0.1 * 3 * 1000, "0:00.3"},
        {-5, "0:00.0"},
        {std::nan(""), "0:00.0"},
        {-std::numeric_limits<double>::infinity(), "0:00.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(songTimeText(c.ms), c.text) << c.ms;
    }
}

TEST(SongTimeTextTest, HugeTimesStayPrintable) {
    // Infinity and 1e300 must end at one shared ceiling, since converting a double too large for
    // the integer type is undefined in C++.
    const std::string text = songTimeText(std::numeric_limits<double>::infinity());
    EXPECT_EQ(text, songTimeText(1e300));
    EXPECT_NE(text.find(':'), std::string::npos);
}

TEST(SongTimeTextTest, FramesAtTheSongsRate) {
    EXPECT_EQ(songFrameTimeText(44100 * 83 + 22050, 44100), "1:23.5");
    EXPECT_EQ(songFrameTimeText(4799, 48000), "0:00.0");
    // 4800 frames at 48 kHz are exactly 100 ms; one frame fewer is 99.98 ms and still shows zero.
    EXPECT_EQ(songFrameTimeText(4800, 48000), "0:00.1");
    EXPECT_EQ(songFrameTimeText(1000, 0), "0:00.0");
}

}  // namespace
}  // namespace kavrel::testing
