/*
 * Checks that decoded audio is kept as 16-bit samples, read back as floats and summed up in peaks
 * while decoding is still under way. The tests push interleaved stereo floats in through append
 * and then look at samples, lengths or peaks. Positions count frames, so an offset into a float
 * buffer is twice the frame number. finish comes last, as it settles the length and closes a
 * partly filled peak.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "song/Song.h"

namespace kavrel::testing {
namespace {

// Interleaved stereo whose left sample is value(frame) and right its negative.
std::vector<float> stereo(std::int64_t first, std::int64_t frames, int step = 1) {
    std::vector<float> result;
    for (std::int64_t f = first; f < first + frames; ++f) {
        // The remainder keeps values below 30000, so neither channel clips and a whole number over
        // the scale comes back as that same number. With step 1000, frame 9 gives 9000 on the left
        // and -9000 on the right.
        const float value = static_cast<float>((f * step) % 30000) / Song::kSampleScale;
        result.push_back(value);
        result.push_back(-value);
    }
    return result;
}

TEST(SongTest, KeepsSixteenBitSamplesExactlyAcrossBlocks) {
    const std::int64_t frames = Song::kFramesPerBlock + 1000;
    Song song(44100, frames, 10 * frames);
    const auto samples = stereo(0, frames);
    // In chunks that straddle the storage blocks, as a decoder hands them over.
    for (std::int64_t at = 0; at < frames; at += 7000) {
        const std::int64_t chunk = std::min<std::int64_t>(7000, frames - at);
        ASSERT_EQ(song.append(samples.data() + at * 2, chunk), chunk);
    }
    ASSERT_EQ(song.decodedFrames(), frames);
    for (const std::int64_t f : {std::int64_t{0}, std::int64_t{1}, Song::kFramesPerBlock - 1,
                                 Song::kFramesPerBlock, frames - 1}) {
        EXPECT_EQ(song.sample(f, 0), f % 30000) << f;
        EXPECT_EQ(song.sample(f, 1), -(f % 30000)) << f;
    }
    std::vector<float> read(8);
    // Two frames from the end of the first block and two from the start of the second, so one read
    // has to cross the boundary.
    song.read(Song::kFramesPerBlock - 2, 4, read.data());
    EXPECT_EQ(std::vector<float>(read.begin(), read.end()), stereo(Song::kFramesPerBlock - 2, 4));
}

TEST(SongTest, ReadsSilenceOutsideWhatIsDecoded) {
    Song song(44100, 100, 1000);
    const auto samples = stereo(0, 10, 1000);
    song.append(samples.data(), 10);
    // Filled with 9 so that the zeros expected below must have been written by read, not left over
    // from the allocation.
    std::vector<float> read(2 * 4, 9.0F);
    song.read(8, 4, read.data());  // two decoded frames, two not yet
    EXPECT_EQ(read,
              (std::vector<float>{samples[16], samples[17], samples[18], samples[19], 0, 0, 0, 0}));
    song.read(-3, 1, read.data());
    EXPECT_EQ(read[0], 0.0F);
}

// The 16-bit range is uneven: 1.5 stops at 32767 while -1.5 reaches -32768.
TEST(SongTest, ClipsWhatIsOutOfRange) {
    Song song(44100, 1, 1);
    const float loud[] = {1.5F, -1.5F};
    song.append(loud, 1);
    EXPECT_EQ(song.sample(0, 0), 32767);
    EXPECT_EQ(song.sample(0, 1), -32768);
}

// A float file's bytes may be anything: infinities clip, and NaN is silence.
TEST(SongTest, SamplesThatAreNoNumberAreSilence) {
    Song song(44100, 2, 2);
    const float odd[] = {
        std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    song.append(odd, 2);
    EXPECT_EQ(song.sample(0, 0), 0);
    EXPECT_EQ(song.sample(0, 1), 0);
    EXPECT_EQ(song.sample(1, 0), 32767);
    EXPECT_EQ(song.sample(1, 1), -32768);
}

TEST(SongTest, LengthIsTheHeadersUntilFinishedAndTheMostItTakes) {
    Song song(48000, 500, 1000);
    EXPECT_EQ(song.totalFrames(), 500);
    const auto samples = stereo(0, 1200);
    EXPECT_EQ(song.append(samples.data(), 300), 300);
    EXPECT_EQ(song.totalFrames(), 500);
    // With 300 frames held and a limit of 1000 there is room for 700, and the return value tells
    // the caller how many were taken. The length then follows the decoded frames past the header's
    // 500.
    EXPECT_EQ(song.append(samples.data(), 900), 700) << "beyond the limit";
    EXPECT_EQ(song.totalFrames(), 1000);
    // Being full does not make a song complete; that takes finish.
    EXPECT_FALSE(song.isComplete());
    song.finish();
    EXPECT_TRUE(song.isComplete());
    EXPECT_EQ(song.totalFrames(), 1000);

    Song shorter(48000, 500, 1000);
    shorter.append(samples.data(), 200);
    shorter.finish();
    EXPECT_EQ(shorter.totalFrames(), 200) << "the header said more than there was";
}

TEST(SongTest, OverviewHoldsEachBlocksLowestAndHighestAsDecodingGoes) {
    const std::int64_t per = WaveformOverview::kFramesPerPeak;
    Song song(44100, 0, 10 * per);
    std::vector<float> samples(static_cast<std::size_t>(3 * per * 2), 0.0F);
    samples[static_cast<std::size_t>(10 * 2)] = 0.5F;               // peak 0, left
    samples[static_cast<std::size_t>((per + 3) * 2 + 1)] = -0.25F;  // peak 1, right
    samples[static_cast<std::size_t>((2 * per + 1) * 2)] = 0.125F;  // peak 2, partial
    // Ends 5 frames into peak 1, just after its marked sample at frame 3, so that low has to
    // survive until the next append fills the peak.
    song.append(samples.data(), per + 5);
    EXPECT_EQ(song.overview().peakCount(), 1);
    // Brings the total to two and a half peaks. The half-filled third is not counted until finish.
    song.append(samples.data() + (per + 5) * 2, 2 * per - 5 - per / 2);
    EXPECT_EQ(song.overview().peakCount(), 2);
    song.finish();
    const WaveformOverview& overview = song.overview();
    ASSERT_EQ(overview.peakCount(), 3);
    EXPECT_EQ(overview.peak(0).high, 16384);
    EXPECT_EQ(overview.peak(0).low, 0);
    EXPECT_EQ(overview.peak(1).low, -8192);
    EXPECT_EQ(overview.peak(2).high, 4096);
    const auto whole = overview.range(0, 3 * per);
    EXPECT_EQ(whole.low, -8192);
    EXPECT_EQ(whole.high, 16384);
    EXPECT_EQ(overview.range(per, per).high, 0);
}

}  // namespace
}  // namespace kavrel::testing
