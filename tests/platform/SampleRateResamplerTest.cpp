#include <gtest/gtest.h>

#include "SongSignals.h"
#include "platform/SampleRateResampler.h"

namespace kavrel::testing {
namespace {

// A tone keeps its pitch and its length through the resampler, from the rates songs come at to
// the note model's.
TEST(SampleRateResampler, KeepsPitchAndLength) {
    for (const int rate : {44100, 48000, 32000, 96000}) {
        SCOPED_TRACE(rate);
        const Signal mono = tone(440.0, 2.0, rate, 1);
        SampleRateResampler resampler;
        const std::vector<float> out = resampler.resample(mono.samples, rate, 22050);
        EXPECT_NEAR(static_cast<double>(out.size()), 2.0 * 22050, 2);
        std::vector<float> asStereo;
        for (const float v : out) {
            asStereo.insert(asStereo.end(), {v, v});
        }
        const auto frames = static_cast<std::int64_t>(out.size());
        EXPECT_NEAR(toneFrequency(asStereo, frames / 4, frames / 2, 22050), 440.0, 0.5);
    }
}

TEST(SampleRateResampler, GivesNothingForNothingOrNoRate) {
    SampleRateResampler resampler;
    const std::vector<float> some(100, 0.5F);
    EXPECT_TRUE(resampler.resample({}, 44100, 22050).empty());
    EXPECT_TRUE(resampler.resample(some, 0, 22050).empty());
    EXPECT_TRUE(resampler.resample(some, 44100, -1).empty());
}

}  // namespace
}  // namespace kavrel::testing
