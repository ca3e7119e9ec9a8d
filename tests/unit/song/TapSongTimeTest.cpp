/*
 * Checks the way from a tap's 32-bit server stamp to a position in the song. The stamp is first
 * unwrapped to a steady clock time near now, then turned into a stream frame through the clock
 * reading, and last into a song frame through the playback map. A gap at any of these steps gives
 * no result instead of a guess.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "song/TapSongTime.h"

namespace kavrel::testing {
namespace {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

TimePoint atMs(std::int64_t ms) {
    return TimePoint{milliseconds(ms)};
}

TEST(TapSongTimeTest, ServerTimesUnwrapAgainstNow) {
    // The counter has 32 bits of milliseconds and starts over after about 49.7 days, so a stamp
    // alone does not tell which round it belongs to.
    constexpr std::int64_t kWrap = std::int64_t{1} << 32;
    const struct {
        const char* what;
        std::int64_t nowMs;
        std::uint32_t serverMs;
        std::int64_t expectedMs;
    } cases[] = {
        {"a tap 30 ms ago", 5000, 4970, 4970},
        {"stamped a ms after now", 5000, 5001, 5001},
        {"in the second round of the server's counter", kWrap + 5000, 4970, kWrap + 4970},
        {"just before the counter wrapped, read just after", kWrap + 10, 0xFFFF'FFF6U, kWrap - 10},
        {"three rounds on", 3 * kWrap + 100, 40, 3 * kWrap + 40},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steadyTimeOfServerMs(c.serverMs, atMs(c.nowMs)), atMs(c.expectedMs)) << c.what;
    }
}

// A stream at 48 kHz whose frame 0 was heard at 10 s (server time 10,000 ms), playing a
// 44.1 kHz song.
struct Playing {
    static constexpr int kStreamRate = 48000;
    static constexpr int kSongRate = 44100;
    PlaybackMap map;
    // Holds a pointer to this object's own map, so segments added later are seen through the
    // clock. A copy of Playing would still point at the first object's map.
    TapSongClock clock{{0, atMs(10000), kStreamRate}, &map, kSongRate};
};

std::vector<double> songTimes(const Playing& playing, const std::vector<std::uint32_t>& taps) {
    std::vector<double> result;
    for (const std::uint32_t tap : taps) {
        // Now is fixed at 60 s, later than the taps used here. A tap without a song time becomes
        // -1, which keeps the results in step with the taps.
        const std::optional<TapInSong> heard = songTimeOfTap(tap, atMs(60000), playing.clock);
        result.push_back(heard ? heard->ms : -1);
    }
    return result;
}

TEST(TapSongTimeTest, TapsBecomeSongTimeAtFullSpeed) {
    Playing playing;
    // Song second 2 from the stream's first frame on, at the song's own pace.
    playing.map.add(
        {0, 2.0 * Playing::kSongRate, double{Playing::kSongRate} / Playing::kStreamRate});
    const auto times = songTimes(playing, {10000, 10250, 11000});
    const double expected[] = {2000, 2250, 3000};
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i], expected[i], 0.05) << i;
    }
}

TEST(TapSongTimeTest, TapsAtHalfSpeedGiveTheSongsOwnIntervals) {
    Playing playing;
    // The step is halved to 0.459375: 400 ms of listening is 19200 stream frames, or 8820 song
    // frames, which is 200 ms of song.
    playing.map.add({0, 0, 0.5 * Playing::kSongRate / Playing::kStreamRate});
    // Notes 200, 400 and 100 ms long in the song take twice that to hear.
    const auto times = songTimes(playing, {10000, 10400, 11200, 11400});
    const double intervals[] = {200, 400, 100};
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        EXPECT_NEAR(times[i + 1] - times[i], intervals[i], 0.05) << i;
    }
}

TEST(TapSongTimeTest, NothingWithoutAClockAMapOrASongFrame) {
    Playing playing;
    playing.map.add({4800, 0, 1.0});  // the song starts 100 ms into the stream
    EXPECT_EQ(songTimeOfTap(9990, atMs(60000), playing.clock), std::nullopt)
        << "before the stream's first frame was heard";
    // 50 ms in is stream frame 2400, ahead of the map's first segment at 4800.
    EXPECT_EQ(songTimeOfTap(10050, atMs(60000), playing.clock), std::nullopt)
        << "heard before the song started";
    EXPECT_TRUE(songTimeOfTap(10150, atMs(60000), playing.clock));

    // The cases below each spoil one part of a working clock and repeat the tap at 10150 that just
    // succeeded, so the missing result comes from that part.
    TapSongClock noReading = playing.clock;
    noReading.clock = {};
    EXPECT_EQ(songTimeOfTap(10150, atMs(60000), noReading), std::nullopt);
    TapSongClock noMap = playing.clock;
    noMap.map = nullptr;
    EXPECT_EQ(songTimeOfTap(10150, atMs(60000), noMap), std::nullopt);
    PlaybackMap empty;
    TapSongClock emptyMap = playing.clock;
    emptyMap.map = &empty;
    EXPECT_EQ(songTimeOfTap(10150, atMs(60000), emptyMap), std::nullopt);
}

}  // namespace
}  // namespace kavrel::testing
