#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SongSignals.h"
#include "platform/SampleRateResampler.h"

namespace kavrel::testing {
namespace {

// `input` through a fresh start, in pieces of `piece` samples (all at once when 0).
std::vector<float> resampled(SampleRateResampler& resampler, const std::vector<float>& input,
                             int fromRate, std::size_t piece) {
    std::vector<float> out;
    EXPECT_TRUE(resampler.start(fromRate, 22050));
    const std::size_t step = piece == 0 ? std::max<std::size_t>(input.size(), 1) : piece;
    std::size_t at = 0;
    do {
        const std::size_t count = std::min(step, input.size() - at);
        at += count;
        EXPECT_TRUE(resampler.process(std::span(input).subspan(at - count, count),
                                      at == input.size(), out));
    } while (at < input.size());
    return out;
}

// A tone keeps its pitch and its length through the resampler, from the rates songs come at to
// the note model's, whether it comes whole or in pieces of any size; pieces give the same
// samples as the whole, none lost or doubled where they meet.
TEST(SampleRateResampler, KeepsPitchAndLengthInAnyPieces) {
    SampleRateResampler resampler;  // one for all: each start begins a new sound
    for (const int rate : {44100, 48000, 32000, 96000}) {
        SCOPED_TRACE(rate);
        const Signal mono = tone(440.0, 2.0, rate, 1);
        const std::vector<float> whole = resampled(resampler, mono.samples, rate, 0);
        EXPECT_NEAR(static_cast<double>(whole.size()), 2.0 * 22050, 2);
        std::vector<float> asStereo;
        for (const float v : whole) {
            asStereo.insert(asStereo.end(), {v, v});
        }
        const auto frames = static_cast<std::int64_t>(whole.size());
        EXPECT_NEAR(toneFrequency(asStereo, frames / 4, frames / 2, 22050), 440.0, 0.5);

        for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}, std::size_t{7}}) {
            const std::vector<float> pieces = resampled(resampler, mono.samples, rate, piece);
            ASSERT_EQ(pieces.size(), whole.size()) << piece;
            float worst = 0;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                worst = std::max(worst, std::abs(pieces[i] - whole[i]));
            }
            EXPECT_LT(worst, 1e-4F) << piece;
        }
    }
}

TEST(SampleRateResampler, GivesNothingForNothingOrNoRate) {
    SampleRateResampler resampler;
    std::vector<float> out;
    EXPECT_FALSE(resampler.process(std::vector<float>(100, 0.5F), true, out)) << "not started";
    EXPECT_FALSE(resampler.start(0, 22050));
    EXPECT_FALSE(resampler.start(44100, -1));
    ASSERT_TRUE(resampler.start(44100, 22050));
    EXPECT_TRUE(resampler.process({}, true, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace kavrel::testing
