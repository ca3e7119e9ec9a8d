#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeStretcher.h"
#include "song/SongPlayback.h"

namespace kavrel::testing {
namespace {

constexpr std::int64_t kSongFrames = 30000;

// A song whose every sample says which frame it is (frame + 1, so that silence reads 0): what
// the stream hears names the song frame, to hold against what the map says.
std::shared_ptr<Song> rampSong(int rate, std::int64_t decoded = kSongFrames, bool complete = true) {
    auto song = std::make_shared<Song>(rate, kSongFrames, kSongFrames);
    std::vector<float> samples;
    for (std::int64_t f = 0; f < decoded; ++f) {
        samples.push_back(static_cast<float>(f + 1) / Song::kSampleScale);
        samples.push_back(static_cast<float>(f + 1) / Song::kSampleScale);
    }
    song->append(samples.data(), decoded);
    if (complete) {
        song->finish();
    }
    return song;
}

std::int64_t heardFrame(float sample) {
    return std::lround(sample * Song::kSampleScale) - 1;
}

// Renders `frames` stream frames in blocks of `block`, starting at stream frame `first`.
std::vector<float> render(SongPlayback& playback, std::int64_t first, std::int64_t frames,
                          int block = 300) {
    std::vector<float> out(static_cast<std::size_t>(frames * 2), 0.0F);
    for (std::int64_t at = 0; at < frames; at += block) {
        const int n = static_cast<int>(std::min<std::int64_t>(block, frames - at));
        playback.mixInto(out.data() + at * 2, n, first + at);
    }
    return out;
}

// Every stream frame that sounds a song frame sounds the one the map says, within what the
// stand-in stretcher adds: it holds a frame, and its start delay is whole output frames, which
// also leaves a frame's doubt where a loop jumps.
void expectMapMatchesWhatSounds(const SongPlayback& playback, const std::vector<float>& out,
                                std::int64_t first, const char* label) {
    int checked = 0;
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        const std::int64_t heard = heardFrame(out[f * 2]);
        if (heard < 0) {
            continue;
        }
        const auto stream = first + static_cast<std::int64_t>(f);
        const std::optional<double> mapped = playback.map().songFrameAt(stream);
        ASSERT_TRUE(mapped) << label << " at stream frame " << stream;
        const auto before = playback.map().songFrameAt(stream - 2);
        const auto after = playback.map().songFrameAt(stream + 2);
        if (before && after && std::abs(*after - *before) > 8) {
            continue;  // a jump within two frames
        }
        ASSERT_NEAR(*mapped, static_cast<double>(heard), 1.6) << label << " at " << stream;
        ++checked;
    }
    EXPECT_GT(checked, 1000) << label;
}

struct RateCase {
    int songRate;
    int streamRate;
    int speedPercent;
};

TEST(SongPlaybackTest, MapNamesTheSongFrameHeardAtEverySpeedAndRate) {
    const RateCase cases[] = {{44100, 44100, 100},
                              {44100, 44100, 50},
                              {44100, 48000, 100},
                              {48000, 44100, 75},
                              {22050, 48000, 55}};
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.songRate) + "->" + std::to_string(c.streamRate) +
                                  " at " + std::to_string(c.speedPercent) + "%";
        auto stretchers = fakeStretchers(/*pad=*/64, /*latency=*/200);
        SongPlayback playback(rampSong(c.songRate), std::move(stretchers.owned), c.streamRate, 512);
        playback.setSpeedPercent(c.speedPercent);
        const FakeStretcher& stretcher = stretchers.lastReadied();
        playback.transport().setPlaying(true);
        const std::int64_t first = 123456;
        const auto out = render(playback, first, 20000);
        const double ratio =
            static_cast<double>(c.streamRate) / c.songRate / (c.speedPercent / 100.0);
        EXPECT_NEAR(stretcher.ratio(), ratio, 1e-12) << label;
        EXPECT_NEAR(stretcher.pitchScale(), static_cast<double>(c.songRate) / c.streamRate, 1e-12)
            << label;
        // The pad and the stretcher's delay are gone: the song starts with the stream.
        EXPECT_NEAR(heardFrame(out[2 * 2]), 2 / ratio, 1.6) << label;
        EXPECT_EQ(heardFrame(out[(10000 - 1) * 2]), static_cast<std::int64_t>((10000 - 1) / ratio))
            << label;
        expectMapMatchesWhatSounds(playback, out, first, label.c_str());
    }
}

TEST(SongPlaybackTest, LoopReturnsToAAtBAndTheMapFollowsTheJumps) {
    const struct {
        int speedPercent;
        std::int64_t a, b;
    } cases[] = {{100, 1000, 3000}, {50, 2000, 2100}, {85, 0, 777}};
    for (const auto& c : cases) {
        SongPlayback playback(rampSong(44100), fakeStretchers(64, 200).owned, 44100, 512);
        playback.setSpeedPercent(c.speedPercent);
        playback.transport().setLoop(c.a, c.b, true);
        playback.transport().setPlaying(true);
        const auto out = render(playback, 0, 25000);
        int returns = 0;
        for (std::size_t f = 1; f < out.size() / 2; ++f) {
            const std::int64_t heard = heardFrame(out[f * 2]);
            ASSERT_LT(heard, c.b) << "played past B";
            if (heard < heardFrame(out[(f - 1) * 2])) {
                EXPECT_EQ(heard, c.a);
                EXPECT_EQ(heardFrame(out[(f - 1) * 2]), c.b - 1);
                ++returns;
            }
        }
        EXPECT_GE(returns, 2) << c.a << "-" << c.b;
        expectMapMatchesWhatSounds(playback, out, 0, "loop");
    }
}

// Taps are measured against each other only within a pass: it ends where the song jumps (a
// seek, the loop going back to A) and nowhere else.
TEST(SongPlaybackTest, APassEndsWhereTheSongJumpsAndNowhereElse) {
    SongPlayback playback(rampSong(44100), fakeStretchers(64, 200).owned, 44100, 512);
    const auto passAt = [&](std::int64_t streamFrame) {
        const auto heard = playback.map().heardAt(streamFrame);
        return heard ? static_cast<int>(heard->pass) : -1;
    };
    playback.transport().setPlaying(true);
    render(playback, 0, 4000);
    const int first = passAt(3999);
    ASSERT_GE(first, 0);

    playback.setSpeedPercent(50);  // replays a few frames: no jump
    render(playback, 4000, 4000);
    EXPECT_EQ(passAt(7999), first) << "a new speed";
    playback.transport().setPlaying(false);
    render(playback, 8000, 1000);
    playback.transport().setPlaying(true);
    render(playback, 9000, 2000);
    EXPECT_EQ(passAt(10999), first) << "a pause";
    playback.leftStream();
    render(playback, 0, 2000);
    EXPECT_EQ(passAt(1999), first) << "a new stream";

    playback.seek(20000);
    render(playback, 2000, 2000);
    EXPECT_EQ(passAt(3999), first + 1) << "a seek";

    // 0.23 s loops at half speed: a pass every 20000 stream frames.
    playback.seek(2000);
    playback.transport().setLoop(2000, 12000, true);
    render(playback, 4000, 50000);
    EXPECT_EQ(passAt(4000 + 10000), first + 2);
    EXPECT_EQ(passAt(4000 + 30000), first + 3);
    EXPECT_EQ(passAt(4000 + 49999), first + 4);
}

// B is marked at the frame heard, which the feed has already passed: the loop set then takes
// over from A at once, where the frames fed ahead run out, and a new speed chosen before the
// jump is heard stays inside the loop. A seek past B under a loop that stays as it was plays on
// from there.
TEST(SongPlaybackTest, ALoopSetBehindTheFeedReturnsToAAtOnceAndASeekPastBPlaysOn) {
    for (const int speedPercent : {100, 50}) {
        const std::string label = std::to_string(speedPercent) + "%";
        SongPlayback playback(rampSong(44100), fakeStretchers(64, 200).owned, 44100, 512);
        playback.setSpeedPercent(speedPercent);
        playback.transport().setPlaying(true);
        const auto before = render(playback, 0, 6000);
        const std::int64_t heardLast = heardFrame(before[(6000 - 1) * 2]);
        const std::int64_t a = heardLast / 3;
        playback.transport().setLoop(a, heardLast, true);
        const auto after = render(playback, 6000, 12000);
        std::int64_t jumpAt = -1;
        std::int64_t heardBefore = heardLast;
        for (std::size_t f = 0; f < after.size() / 2; ++f) {
            const std::int64_t heard = heardFrame(after[f * 2]);
            if (jumpAt < 0 && heard < heardBefore) {
                jumpAt = static_cast<std::int64_t>(f);
                EXPECT_EQ(heard, a) << label;
            } else if (jumpAt >= 0) {
                ASSERT_LT(heard, heardLast) << label << ": played past B after the jump";
                ASSERT_GE(heard, a) << label;
            }
            heardBefore = heard;
        }
        EXPECT_GE(jumpAt, 0) << label << ": never went back to A";
        EXPECT_LT(jumpAt, 1500) << label << ": went back only after the frames fed ahead";

        // Past B with the loop off, then the loop on and at once a new speed, before the jump
        // back is heard: it goes on inside the loop.
        playback.transport().setLoop(a, heardLast, false);
        playback.seek(heardLast + 100);
        render(playback, 18000, 300);
        playback.transport().setLoop(a, heardLast, true);
        playback.setSpeedPercent(speedPercent == 100 ? 50 : 100);
        const auto sped = render(playback, 18300, 12000);
        for (std::size_t f = 0; f < sped.size() / 2; ++f) {
            const std::int64_t heard = heardFrame(sped[f * 2]);
            if (heard >= 0) {
                ASSERT_GE(heard, a) << label;
                ASSERT_LT(heard, heardLast) << label << ": a new speed went on past B";
            }
        }

        playback.seek(heardLast + 5000);
        const auto past = render(playback, 30300, 3000);
        EXPECT_EQ(heardFrame(past[0]), heardLast + 5000) << label;
        for (std::size_t f = 1; f < past.size() / 2; ++f) {
            ASSERT_GE(heardFrame(past[f * 2]), heardFrame(past[(f - 1) * 2])) << label;
        }
    }
}

TEST(SongPlaybackTest, SeekAndSpeedChangeStartAfreshFromTheRightFrame) {
    auto stretchers = fakeStretchers(64, 200);
    SongPlayback playback(rampSong(44100), std::move(stretchers.owned), 44100, 512);
    playback.transport().setPlaying(true);
    render(playback, 0, 3000);
    playback.seek(12000);
    auto out = render(playback, 3000, 3000);
    EXPECT_EQ(heardFrame(out[0]), 12000);
    expectMapMatchesWhatSounds(playback, out, 3000, "seek");

    const int resets = stretchers.resets();
    playback.setSpeedPercent(50);
    EXPECT_EQ(stretchers.resets(), resets + 1);
    EXPECT_EQ(stretchers.lastReadied().ratio(), 2.0);
    out = render(playback, 6000, 4000);
    EXPECT_EQ(heardFrame(out[0]), 15000) << "goes on from where it was heard";
    EXPECT_EQ(heardFrame(out[2000 * 2]), 16000);
    expectMapMatchesWhatSounds(playback, out, 6000, "speed");
}

// Only a speed that differs from the one playing readies a stretcher; one that rounds to the
// speed playing leaves the sound going on where it was, and a seek handed over still lands.
TEST(SongPlaybackTest, TheSpeedItPlaysAtAlreadyChangesNothing) {
    const struct {
        int first, then;
        int readied;  // stretchers readied by the second
    } cases[] = {{100, 100, 0}, {100, 120, 0}, {50, 50, 0}, {50, 52, 0}, {100, 50, 1}, {50, 60, 1}};
    for (const auto& c : cases) {
        for (const bool seekFirst : {false, true}) {
            auto stretchers = fakeStretchers(64, 200);
            SongPlayback playback(rampSong(44100), std::move(stretchers.owned), 44100, 512);
            playback.transport().setPlaying(true);
            playback.setSpeedPercent(c.first);
            render(playback, 0, 3000);
            if (seekFirst) {
                playback.seek(12000);
            }
            const int resets = stretchers.resets();
            playback.setSpeedPercent(c.then);
            EXPECT_EQ(stretchers.resets() - resets, c.readied) << c.first << " then " << c.then;
            const auto out = render(playback, 3000, 300);
            if (seekFirst) {
                EXPECT_EQ(heardFrame(out[0]), 12000) << c.first << " then " << c.then;
            } else if (c.readied == 0) {
                const auto before = playback.map().songFrameAt(2999);
                ASSERT_TRUE(before);
                EXPECT_NEAR(heardFrame(out[0]), *before + c.first / 100.0, 1.6)
                    << "goes straight on from " << *before;
            }
        }
    }
}

TEST(SongPlaybackTest, SeeksInARowLandOnTheLastWhetherOrNotTheOneBeforeWasTaken) {
    auto stretchers = fakeStretchers(64, 200);
    SongPlayback playback(rampSong(44100), std::move(stretchers.owned), 44100, 512);
    playback.transport().setPlaying(true);
    const struct {
        std::vector<std::int64_t> seeks;  // before the next block
        std::int64_t heard;
    } steps[] = {{{500, 700}, 700},
                 {{12000}, 12000},
                 {{3000, 4000, 9000}, 9000},
                 {{}, 9300},
                 {{40000}, kSongFrames}};
    std::int64_t streamFrame = 0;
    for (const auto& step : steps) {
        for (const std::int64_t frame : step.seeks) {
            playback.seek(frame);
        }
        const auto out = render(playback, streamFrame, 300);
        EXPECT_EQ(playback.map().songFrameAt(streamFrame), static_cast<double>(step.heard));
        if (step.heard < kSongFrames) {
            EXPECT_EQ(heardFrame(out[0]), step.heard);
        }
        streamFrame += 300;
    }
}

TEST(SongPlaybackTest, ANewSpeedGoesOnFromTheLastSeekWhetherOrNotTheAudioThreadTookIt) {
    for (const bool playing : {false, true}) {
        for (const bool taken : {false, true}) {
            auto stretchers = fakeStretchers(64, 200);
            SongPlayback playback(rampSong(44100), std::move(stretchers.owned), 44100, 512);
            playback.transport().setPlaying(playing);
            render(playback, 0, 600);
            playback.seek(9000);
            if (taken) {
                render(playback, 600, 300);
            }
            playback.setSpeedPercent(50);
            playback.transport().setPlaying(true);
            const auto out = render(playback, 900, 2000);
            const std::int64_t expected = playing && taken ? 9300 : 9000;
            EXPECT_EQ(heardFrame(out[0]), expected) << playing << taken;
            EXPECT_EQ(heardFrame(out[1000 * 2]), expected + 500) << playing << taken;
        }
    }
}

TEST(SongPlaybackTest, PausedOrAheadOfDecodingItAddsNothingAndTheMapHolds) {
    auto song = rampSong(44100, 5000, false);
    SongPlayback playback(song, fakeStretchers(64, 200).owned, 44100, 512);
    auto out = render(playback, 0, 1000);
    EXPECT_EQ(out, std::vector<float>(2000, 0.0F)) << "not playing yet";
    EXPECT_EQ(playback.map().songFrameAt(999), 0.0);

    playback.transport().setPlaying(true);
    out = render(playback, 1000, 8000);
    // Frames play up to what is decoded (less what the stretcher holds back), then silence.
    EXPECT_EQ(heardFrame(out[0]), 0);
    EXPECT_EQ(heardFrame(out[7999 * 2]), -1);
    const double held = *playback.map().songFrameAt(8999);
    EXPECT_GT(held, 4000);
    EXPECT_LE(held, 5000);
    EXPECT_EQ(playback.map().songFrameAt(8999), playback.map().songFrameAt(8500));

    std::vector<float> rest;
    for (std::int64_t f = 5000; f < kSongFrames; ++f) {
        rest.push_back(static_cast<float>(f + 1) / Song::kSampleScale);
        rest.push_back(static_cast<float>(f + 1) / Song::kSampleScale);
    }
    song->append(rest.data(), kSongFrames - 5000);
    song->finish();
    out = render(playback, 9000, 3000);
    EXPECT_NEAR(heardFrame(out[0]), held, 1.0) << "goes on where it stopped";
    expectMapMatchesWhatSounds(playback, out, 9000, "after decoding");
}

TEST(SongPlaybackTest, StopsAtTheEndWithTheMapThere) {
    SongPlayback playback(rampSong(44100), fakeStretchers(64, 200).owned, 44100, 512);
    playback.seek(kSongFrames - 1000);
    playback.transport().setPlaying(true);
    const auto out = render(playback, 0, 3000);
    EXPECT_EQ(heardFrame(out[999 * 2]), kSongFrames - 1);
    EXPECT_EQ(heardFrame(out[1000 * 2]), -1);
    EXPECT_TRUE(playback.ended());
    EXPECT_EQ(playback.map().songFrameAt(2999), static_cast<double>(kSongFrames));
}

TEST(SongPlaybackTest, VolumeScalesWhatItAddsToTheMix) {
    SongPlayback playback(rampSong(44100), fakeStretchers(0, 0).owned, 44100, 512);
    playback.transport().setVolume(0.5F);
    playback.transport().setPlaying(true);
    std::vector<float> out(200, 0.25F);
    playback.mixInto(out.data(), 100, 0);
    EXPECT_FLOAT_EQ(out[50 * 2], 0.25F + 0.5F * 51 / Song::kSampleScale);
}

}  // namespace
}  // namespace kavrel::testing
