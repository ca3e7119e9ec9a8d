/*
 * Renders a known melody, moves each note's start by random jitter to imitate taps, and requires
 * snapping against the detected onset curve to bring nearly all of them back. The rendered notes
 * are the reference, so the error of detection and snapping is measured together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "RenderedSongs.h"
#include "platform/AubioOnsetDetection.h"
#include "song/TapSnapping.h"

namespace kavrel::testing {
namespace {

// Eighths, quarters, sixteenths and a dotted quarter at 100 bpm.
const std::vector<std::uint32_t> kTune = {2, 2, 4, 2, 2, 4, 8, 2, 2, 2, 2, 4, 4, 1, 1, 2,
                                          6, 2, 4, 2, 2, 4, 4, 4, 8, 2, 2, 2, 1, 1, 4, 8};

TEST(OnsetSnappingTest, JitteredTapsLandOnTheNotesOfARenderedMelody) {
    const std::vector<double> onsets = onsetsOf(kTune, 100, 500);
    // The last onset only closes the final note, so it is not tapped.
    const std::vector<double> starts(onsets.begin(), onsets.end() - 1);
    const auto song = renderSong(melodyNotes(onsets), {{0, 0}}, onsets.back() + 1000);

    OnsetProgress progress;
    const auto curve = AubioOnsetDetection().detect(*song, progress);
    ASSERT_TRUE(curve);
    EXPECT_EQ(progress.done.load(), 1.0);

    std::mt19937 random(20261215);
    // 35 ms is under half of a sixteenth's 150 ms, so neighbouring taps cannot swap order.
    std::uniform_real_distribution<double> jitter(-35, 35);
    std::vector<double> taps;
    for (const double at : starts) {
        taps.push_back(at + jitter(random));
    }
    const std::vector<double> snapped = snapTaps(taps, *curve);
    ASSERT_EQ(snapped.size(), starts.size());
    std::size_t close = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        close += std::abs(snapped[i] - starts[i]) <= 6 ? 1 : 0;
    }
    // With 32 starts, 0.95 gives 30.4, so 31 must be close.
    EXPECT_GE(close, std::ceil(0.95 * static_cast<double>(starts.size())))
        << close << " of " << starts.size() << " within 6 ms";
}

}  // namespace
}  // namespace kavrel::testing
