#include <gtest/gtest.h>

#include <cstdint>

#include "song/SongStripGeometry.h"

namespace kavrel::testing {
namespace {

TEST(SongStripGeometryTest, FrameAtEachPixel) {
    const struct {
        int x;
        int width;
        std::int64_t total;
        std::int64_t frame;
    } cases[] = {
        {0, 400, 51200, 0},
        {1, 400, 51200, 128},
        {200, 400, 51200, 25600},
        {399, 400, 51200, 51072},
        {400, 400, 51200, 51200},
        {900, 400, 51200, 51200},
        {-3, 400, 51200, 0},
        {1, 3, 10, 4},
        {2, 3, 10, 7},
        {5, 400, 0, 0},
        {5, 0, 51200, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(songFrameAtX(c.x, c.width, c.total), c.frame)
            << c.x << " of " << c.width << " over " << c.total;
    }
}

TEST(SongStripGeometryTest, ColumnOfEachFrame) {
    const struct {
        std::int64_t frame;
        int width;
        std::int64_t total;
        int x;
    } cases[] = {
        {0, 400, 51200, 0},       {127, 400, 51200, 0},     {128, 400, 51200, 1},
        {51199, 400, 51200, 399}, {51200, 400, 51200, 399}, {99999, 400, 51200, 399},
        {-1, 400, 51200, 0},      {5, 400, 0, 0},           {5, 0, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xOfSongFrame(c.frame, c.width, c.total), c.x)
            << c.frame << " of " << c.total << " across " << c.width;
    }
}

// A click on the drawn line seeks to a frame drawn in the clicked column, at widths that do
// not divide the song.
TEST(SongStripGeometryTest, ClickedColumnShowsTheFrameFound) {
    for (const std::int64_t total : {std::int64_t{997}, std::int64_t{13'230'001}}) {
        for (const int width : {1, 333, 997}) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(xOfSongFrame(songFrameAtX(x, width, total), width, total), x)
                    << x << " of " << width << " over " << total;
            }
        }
    }
}

// The loudest sample reaches the half height whatever the level; silence and a noise floor
// are not blown up into a full-height band.
TEST(SongStripGeometryTest, WaveformScaledToItsLoudestSample) {
    const struct {
        const char* what;
        int loudest;
        double reach;  // pixels the loudest sample reaches of 28
    } cases[] = {
        {"full scale", 32768, 28.0},
        {"-6 dBFS", 16384, 28.0},
        {"-18 dBFS", 4129, 28.0},
        {"-60 dBFS noise stops at +40 dB", 33, 28.0 * 33 * 100 / 32768},
        {"silence", 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(waveformPixelsPerSample(c.loudest, 32768.0, 28) * c.loudest, c.reach, 1e-9);
    }
    EXPECT_EQ(waveformPixelsPerSample(1000, 32768.0, 0), 0.0);
}

}  // namespace
}  // namespace kavrel::testing
