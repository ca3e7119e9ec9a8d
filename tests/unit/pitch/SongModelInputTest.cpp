#include <gtest/gtest.h>

#include "pitch/NoteModel.h"
#include "pitch/Resampler.h"
#include "pitch/SongModelInput.h"
#include "song/Song.h"

namespace kavrel::testing {
namespace {

// Keeps what it was given and gives every other sample of the whole sound back, whatever the
// rates; counts the pieces that came after the one marked last.
class RecordingResampler : public Resampler {
  public:
    std::vector<float> heard;
    int from = 0;
    int to = 0;
    int pieces = 0;
    int afterTheLast = 0;
    bool ended = false;

    bool start(int fromRate, int toRate) override {
        from = fromRate;
        to = toRate;
        return true;
    }
    bool process(std::span<const float> input, bool last, std::vector<float>& output) override {
        ++pieces;
        afterTheLast += ended ? 1 : 0;
        ended = ended || last;
        for (const float sample : input) {
            if (heard.size() % 2 == 0) {
                output.push_back(sample);
            }
            heard.push_back(sample);
        }
        return true;
    }
};

// A song of `frames` frames whose left channel at frame f is f / 1000 and right channel -0.25,
// more frames than one chunk of the mono mix.
std::shared_ptr<Song> rampSong(int rate, std::int64_t frames) {
    auto song = std::make_shared<Song>(rate, frames, frames);
    std::vector<float> stereo;
    for (std::int64_t f = 0; f < frames; ++f) {
        stereo.push_back(static_cast<float>(f % 1000) / 1000.0F);
        stereo.push_back(-0.25F);
    }
    song->append(stereo.data(), frames);
    song->finish();
    return song;
}

TEST(SongModelInput, MixesBothChannelsOfEveryFrame) {
    const std::int64_t frames = 70000;  // past the first chunk of 65,536
    const std::vector<float> mono = monoMix(*rampSong(44100, frames));
    ASSERT_EQ(mono.size(), static_cast<std::size_t>(frames));
    for (const std::int64_t f : {0L, 999L, 65535L, 65536L, 69999L}) {
        // The song keeps 16 bits, so the mix is as close as that.
        const float expected = (static_cast<float>(f % 1000) / 1000.0F - 0.25F) / 2;
        EXPECT_NEAR(mono[static_cast<std::size_t>(f)], expected, 1e-4) << f;
    }
}

// The whole mix goes through the resampler in order, in pieces of which only the final one is
// marked last, and everything it gives is kept.
TEST(SongModelInput, ResamplesOnlyASongAtAnotherRate) {
    struct Case {
        int rate;
        std::int64_t frames;
        bool resampled;
    };
    for (const Case c : {Case{44100, 1000, true}, Case{48000, 140000, true}, Case{44100, 0, true},
                         Case{NoteModel::kSampleRate, 1000, false}}) {
        SCOPED_TRACE(c.frames);
        RecordingResampler resampler;
        const auto song = rampSong(c.rate, c.frames);
        const std::vector<float> input = modelInputOf(*song, resampler);
        if (c.resampled) {
            EXPECT_EQ(resampler.from, c.rate);
            EXPECT_EQ(resampler.to, NoteModel::kSampleRate);
            EXPECT_EQ(resampler.heard, monoMix(*song));
            EXPECT_EQ(input.size(), static_cast<std::size_t>((c.frames + 1) / 2));
            EXPECT_TRUE(resampler.ended);
            EXPECT_EQ(resampler.afterTheLast, 0);
            EXPECT_EQ(resampler.pieces, c.frames > 65536 ? 3 : 1);
        } else {
            EXPECT_TRUE(resampler.heard.empty());
            EXPECT_EQ(input, monoMix(*song));
        }
    }
}

}  // namespace
}  // namespace kavrel::testing
