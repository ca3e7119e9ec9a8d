// The metronome mixed with the song: each click starts where the song as heard reaches a beat
// of the tapped tempo, at any speed and on every pass of a loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeStretcher.h"
#include "song/SongPlayback.h"

namespace kavrel::testing {
namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kSongFrames = 44100;

std::shared_ptr<Song> silentSong() {
    auto song = std::make_shared<Song>(kRate, kSongFrames, kSongFrames);
    const std::vector<float> silence(static_cast<std::size_t>(kSongFrames) * 2, 0.0F);
    song->append(silence.data(), kSongFrames);
    song->finish();
    return song;
}

// The stream frames where a click starts: sound after a silence (the song is silent; a click
// never holds a hundred frames of it).
std::vector<std::int64_t> clickStarts(const std::vector<float>& out) {
    std::vector<std::int64_t> starts;
    std::int64_t lastSound = -100000;
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        if (std::abs(out[f * 2]) > 1e-6F) {
            const auto frame = static_cast<std::int64_t>(f);
            if (frame - lastSound > 100) {
                starts.push_back(frame);
            }
            lastSound = frame;
        }
    }
    return starts;
}

TEST(MetronomeTest, ClicksStartOnTheBeatsOfTheSongAsHeard) {
    const double anchor = 1000;
    const double period = 4410;  // ♩= 600 at 100 %: many beats in a short song
    const struct {
        const char* what;
        int speedPercent;
        std::int64_t loopA, loopB;  // B 0: no loop
        int clicks;
    } cases[] = {
        {"at 100 %", 100, 0, 0, 10},
        {"at 50 %", 50, 0, 0, 10},
        // A on beat 2, B half-way through beat 4: beats 2, 3 and 4 on every pass.
        {"looped", 100, 1000 + 2 * 4410, 1000 + 4 * 4410 + 2205, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SongPlayback playback(silentSong(), fakeStretchers(64, 200).owned, kRate, 512);
        playback.setSpeedPercent(c.speedPercent);
        if (c.loopB > 0) {
            playback.transport().setLoop(c.loopA, c.loopB, true);
        }
        playback.clicks().start(anchor, period);
        playback.transport().setPlaying(true);
        // Three passes of the loop, or the whole song at its speed.
        const std::int64_t frames =
            c.loopB > 0 ? 3 * (c.loopB - c.loopA) + 500 : kSongFrames * 100 / c.speedPercent - 300;
        std::vector<float> out(static_cast<std::size_t>(frames) * 2, 0.0F);
        for (std::int64_t at = 0; at < frames; at += 300) {
            const int n = static_cast<int>(std::min<std::int64_t>(300, frames - at));
            playback.mixInto(out.data() + at * 2, n, at);
        }
        const std::vector<std::int64_t> starts = clickStarts(out);
        EXPECT_EQ(static_cast<int>(starts.size()), c.clicks);
        for (const std::int64_t start : starts) {
            // The click's first frame is silent (a sine from 0): it starts the frame before.
            const auto heard = playback.map().songFrameAt(start - 1);
            ASSERT_TRUE(heard);
            const double beats = (*heard - anchor) / period;
            EXPECT_NEAR(beats, std::round(beats), 2.0 / period) << "at stream frame " << start;
        }
    }
}

TEST(MetronomeTest, SilentWhenStoppedOrWithoutATempo) {
    for (const double period : {0.0, -5.0, std::nan("")}) {
        SongPlayback playback(silentSong(), fakeStretchers(64, 200).owned, kRate, 512);
        playback.clicks().start(0, 4410);
        playback.clicks().start(0, period);
        EXPECT_FALSE(playback.clicks().on());
        playback.transport().setPlaying(true);
        std::vector<float> out(20000 * 2, 0.0F);
        playback.mixInto(out.data(), 512, 0);
        EXPECT_TRUE(clickStarts(out).empty()) << period;
    }
}

}  // namespace
}  // namespace kavrel::testing
