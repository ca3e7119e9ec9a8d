/*
 * Plays generated tones, clicks and a melody through StretchedSongSource without an audio device
 * and measures the stream that comes out. A test sets speed and loop, starts the transport and
 * lets renderToEnd pull blocks until the song ends or a cap is reached. Pitch, length and delay
 * are measured on the stream itself; for clicks, the peaks found in stream frames go back through
 * the source's map and must land on the song frames where the clicks were put.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SongSignals.h"
#include "platform/StretchedSongSource.h"

namespace kavrel::testing {
namespace {

constexpr int kBlock = 512;

std::shared_ptr<Song> songOf(const Signal& signal) {
    auto song = std::make_shared<Song>(signal.rate, signal.frames(), signal.frames());
    song->append(signal.samples.data(), signal.frames());
    song->finish();
    return song;
}

// The stream as the source fills it from stream frame 0, block by block, until the song has
// ended or `maxFrames` are out.
std::vector<float> renderToEnd(StretchedSongSource& source, std::int64_t maxFrames) {
    std::vector<float> out;
    // The cap is checked before each block, so the result may run past maxFrames by less than one
    // block.
    for (std::int64_t at = 0; at < maxFrames && !source.ended(); at += kBlock) {
        // Grown with silence before the pointer is taken, since resizing may move the buffer.
        out.resize(out.size() + 2 * kBlock, 0.0F);
        source.mixInto(out.data() + at * 2, kBlock, at);
    }
    return out;
}

// The last frame louder than `level`.
std::int64_t lastSounding(const std::vector<float>& stereo, float level) {
    // Looks at the left channel alone, from the end backwards; -1 means nothing was that loud.
    for (auto f = static_cast<std::int64_t>(stereo.size() / 2) - 1; f >= 0; --f) {
        if (std::abs(stereo[static_cast<std::size_t>(f * 2)]) > level) {
            return f;
        }
    }
    return -1;
}

// The loudest frame of each burst: peaks above `level` at least 50 ms apart.
std::vector<std::int64_t> burstPeaks(const std::vector<float>& stereo, int rate, float level) {
    std::vector<std::int64_t> peaks;
    // 50 ms in frames, 2205 at 44.1 kHz.
    const std::int64_t gap = rate / 20;
    const auto frames = static_cast<std::int64_t>(stereo.size() / 2);
    for (std::int64_t f = 0; f < frames; ++f) {
        if (std::abs(stereo[static_cast<std::size_t>(f * 2)]) <= level) {
            continue;
        }
        std::int64_t loudest = f;
        for (std::int64_t g = f; g < std::min(frames, f + gap); ++g) {
            if (std::abs(stereo[static_cast<std::size_t>(g * 2)]) >
                std::abs(stereo[static_cast<std::size_t>(loudest * 2)])) {
                loudest = g;
            }
        }
        peaks.push_back(loudest);
        // The loop adds one more, so after a burst first heard at frame 1000 the search goes on at
        // 1000 + 2205 + 1 = 3206. What still rings within the gap is not taken for another burst.
        f += gap;
    }
    return peaks;
}

struct SpeedCase {
    int songRate;
    int streamRate;
    int speedPercent;
};

std::string nameOf(const SpeedCase& c) {
    return std::to_string(c.songRate) + " Hz song, " + std::to_string(c.streamRate) +
           " Hz stream, " + std::to_string(c.speedPercent) + " %";
}

double timeRatio(const SpeedCase& c) {
    return static_cast<double>(c.streamRate) / c.songRate / (c.speedPercent / 100.0);
}

const SpeedCase kSpeedCases[] = {{44100, 44100, 100},
                                 {44100, 44100, 50},
                                 {44100, 48000, 50},
                                 {48000, 44100, 75},
                                 {44100, 48000, 100}};

TEST(StretchedSongSourceTest, ToneKeepsItsPitchAndLastsAsTheSpeedSays) {
    for (const auto& c : kSpeedCases) {
        const Signal song = tone(440, 2.0, c.songRate);
        StretchedSongSource source(songOf(song), c.streamRate, 2 * kBlock);
        source.setSpeedPercent(c.speedPercent);
        source.transport().setPlaying(true);
        // Four seconds is the longest any case should last, so reaching the ten-second cap means
        // the source never ended.
        const auto out = renderToEnd(source, 10 * c.streamRate);
        ASSERT_TRUE(source.ended()) << nameOf(c);

        const double expectedFrames = static_cast<double>(song.frames()) * timeRatio(c);
        // The frequency is taken over the middle half, away from the start and the end of the
        // sound.
        const auto steady = static_cast<std::int64_t>(expectedFrames / 4);
        const double hz = toneFrequency(out, steady, 2 * steady, c.streamRate);
        // Five cents at 440 Hz are about 1.3 Hz.
        EXPECT_NEAR(cents(hz, 440), 0, 5) << nameOf(c) << ": " << hz << " Hz";
        EXPECT_NEAR(static_cast<double>(lastSounding(out, 0.05F)), expectedFrames,
                    0.02 * c.streamRate)
            << nameOf(c);
    }
}

TEST(StretchedSongSourceTest, AtFullSpeedTheStreamIsTheSongWithTheDelayTakenOff) {
    const Signal song = melody();
    StretchedSongSource source(songOf(song), song.rate, 2 * kBlock);
    source.transport().setPlaying(true);
    const auto out = renderToEnd(source, 2 * song.frames());
    // The best match of the stream against the song within ±50 ms.
    const std::int64_t reach = song.rate / 20;
    // At the largest lag the window ends one block short of the song's length, so the comparison
    // stays inside a stream that comes out slightly short.
    const std::int64_t frames = song.frames() - 2 * reach - kBlock;
    std::int64_t bestLag = 0;
    double best = -1;
    for (std::int64_t lag = -reach; lag <= reach; ++lag) {
        const double c = correlation(song.samples, reach, out, reach + lag, frames);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    EXPECT_GT(best, 0.95);
    // At most a millisecond either way, 44 frames at 44.1 kHz.
    EXPECT_LE(std::abs(bestLag), song.rate / 1000) << "frames late";
}

// Rubber Band's finer engine places a stretched sound a little before its reported delay says
// (about 3 ms of song time at half speed, nothing at full speed) and moves it by up to a hop
// from sound to sound: the map holds to within 5 ms of song time.
constexpr double kMapToleranceSeconds = 0.005;

TEST(StretchedSongSourceTest, MapSaysWhichSongFrameIsHeardAtEachClick) {
    for (const auto& c : kSpeedCases) {
        // Half a second apart, far more than the gap burstPeaks skips, so each click is found by
        // itself at each speed.
        const std::vector<std::int64_t> at = {c.songRate / 2, c.songRate, 3 * c.songRate / 2,
                                              2 * c.songRate};
        StretchedSongSource source(songOf(clicks(at, 5 * c.songRate / 2, c.songRate)), c.streamRate,
                                   2 * kBlock);
        source.setSpeedPercent(c.speedPercent);
        source.transport().setPlaying(true);
        const auto out = renderToEnd(source, 10 * c.streamRate);
        const auto peaks = burstPeaks(out, c.streamRate, 0.2F);
        ASSERT_EQ(peaks.size(), at.size()) << nameOf(c);
        // The loudest point is expected 1.5 ms after the frame a click was put at, about 66 frames
        // at 44.1 kHz.
        const double burstMiddle = 0.0015 * c.songRate;
        for (std::size_t k = 0; k < at.size(); ++k) {
            const auto mapped = source.map().songFrameAt(peaks[k]);
            ASSERT_TRUE(mapped) << nameOf(c);
            EXPECT_NEAR(*mapped, static_cast<double>(at[k]) + burstMiddle,
                        kMapToleranceSeconds * c.songRate)
                << nameOf(c) << ", click " << k << " heard at stream frame " << peaks[k];
        }
    }
}

TEST(StretchedSongSourceTest, LoopReturnsToAAtB) {
    for (const int speedPercent : {100, 50}) {
        const int rate = 44100;
        const std::int64_t a = rate;
        const std::int64_t b = 3 * rate / 2;
        const std::int64_t click = a + rate / 20;
        StretchedSongSource source(songOf(clicks({click}, 3 * rate, rate)), rate, 2 * kBlock);
        source.setSpeedPercent(speedPercent);
        source.transport().setLoop(a, b, true);
        // Starts a quarter of a second before A, so the loop is entered by playing into it and not
        // by a jump.
        source.seek(a - rate / 4);
        source.transport().setPlaying(true);
        // A looping song does not end, so the cap of four seconds stops this.
        const auto out = renderToEnd(source, 4 * rate);
        const auto peaks = burstPeaks(out, rate, 0.2F);
        ASSERT_GE(peaks.size(), 3U) << speedPercent << " %";
        // The half second from A to B is 22050 song frames, heard as 22050 stream frames at full
        // speed and 44100 at 50 %. Clicks must follow each other at that distance, with no gap or
        // overlap at the jump.
        const double loopFrames = static_cast<double>(b - a) * 100 / speedPercent;
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            const auto mapped = source.map().songFrameAt(peaks[k]);
            ASSERT_TRUE(mapped);
            EXPECT_NEAR(*mapped, static_cast<double>(click) + 0.0015 * rate,
                        kMapToleranceSeconds * rate)
                << speedPercent << " %, pass " << k;
            if (k > 0) {
                EXPECT_NEAR(static_cast<double>(peaks[k] - peaks[k - 1]), loopFrames,
                            kMapToleranceSeconds * rate)
                    << speedPercent << " %, pass " << k;
            }
        }
    }
}

}  // namespace
}  // namespace kavrel::testing
