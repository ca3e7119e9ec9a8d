/*
 * Checks how note-model activations become an onset curve, a row of evenly spaced strengths that
 * taps can later snap to. Each test draws activations by hand, passes them to melodyOnsetCurve and
 * reads the result back through timeOf, so a step index and a song time can be compared. The
 * checks cover which pitches count and how much, where frames fall in time, what incomplete input
 * gives, and whether a curve cut to a time span agrees with the full one. Frame times come from
 * msOfFrame rather than a constant spacing, because frames lie closer together where two model
 * windows meet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "pitch/MelodyOnsets.h"
#include "pitch/ModelWindows.h"
#include "pitch/NoteModel.h"
#include "pitch/SnapCurve.h"

#include "DrawnFrames.h"

namespace kavrel::testing {
namespace {

using Drawn = DrawnFrames;

// Gives the first of equal maxima, so an all-zero curve yields step 0. An empty curve would also
// yield 0, which is no valid index, so callers check for emptiness first.
std::size_t strongestStep(const OnsetCurve& curve) {
    return static_cast<std::size_t>(std::max_element(curve.strength.begin(), curve.strength.end()) -
                                    curve.strength.begin());
}

TEST(MelodyOnsets, OnlyTheMelodysRangeStarts) {
    MelodyOnsetOptions upper;
    upper.lowestNote = 60;
    MelodyOnsetOptions rising;
    // A rise from silence to 0.6 then adds 0.5 × 0.6 = 0.3. In the held-note case that 0.3 falls
    // at frame 10, leaving the onset's 0.7 at frame 50 unchanged.
    rising.noteRiseWeight = 0.5;
    struct Case {
        const char* name;
        Drawn drawn;
        MelodyOnsetOptions options;
        float peak;  // the curve's highest value, at frame 50
    };
    const std::vector<Case> cases = {
        {"a melody note", Drawn(100).onset(50, 64, 0.8F), {}, 0.8F},
        {"the range's lowest note", Drawn(100).onset(50, 48, 0.6F), {}, 0.6F},
        {"the range's highest note", Drawn(100).onset(50, 84, 0.5F), {}, 0.5F},
        {"a bass note below it", Drawn(100).onset(50, 36, 0.9F), {}, 0.0F},
        {"a cymbal above it", Drawn(100).onset(50, 100, 0.9F), {}, 0.0F},
        {"the strongest of a chord", Drawn(100).onset(50, 64, 0.4F).onset(50, 67, 0.7F), {}, 0.7F},
        {"a pad tone under a narrowed range", Drawn(100).onset(50, 55, 0.9F), upper, 0.0F},
        {"a note rising without an onset, not counted", Drawn(100).sound(50, 64, 0.6F), {}, 0.0F},
        {"a note rising without an onset, counted by half", Drawn(100).sound(50, 64, 0.6F), rising,
         0.3F},
        {"a note held on adds nothing after its rise",
         Drawn(100).sound(10, 64, 0.6F).onset(50, 64, 0.7F), rising, 0.7F},
    };
    for (const Case& c : cases) {
        const OnsetCurve curve = melodyOnsetCurve(c.drawn.a, c.options);
        ASSERT_FALSE(curve.strength.empty()) << c.name;
        const std::size_t top = strongestStep(curve);
        EXPECT_NEAR(curve.strength[top], c.peak, 1e-5) << c.name;  // levels are kept in 16 bits
        // A flat zero curve has no meaningful peak position, so only its height is checked.
        if (c.peak > 0) {
            EXPECT_NEAR(curve.timeOf(static_cast<double>(top)), msOfFrame(50), curve.hopMs / 2)
                << c.name;
        }
    }
}

// A start is placed where its frame lies in the song: frames are a window's 142 for 141.3
// frames' worth of audio, so frame × 256 samples would be 170 ms late by frame 2,840.
TEST(MelodyOnsets, EachFrameLiesAtItsOwnSongTime) {
    // The picks sit on both sides of the window edge at 142 and deep into the song, where a timing
    // drift would have built up. Each has a neighbour on both sides, which the spline check below
    // needs.
    for (const int frame : {1, 77, 141, 142, 143, 5 * 142 + 70, 20 * 142, 20 * 142 + 140}) {
        const OnsetCurve curve = melodyOnsetCurve(Drawn(21 * 142).onset(frame, 70, 1.0F).a);
        ASSERT_EQ(curve.firstMs, 0) << frame;
        // 64 samples are about 2.9 ms, a quarter of the 256 samples between frames inside a
        // window.
        EXPECT_NEAR(curve.hopMs, 1000.0 * 64 / 22050, 1e-9);
        const std::size_t top = strongestStep(curve);
        EXPECT_NEAR(curve.timeOf(static_cast<double>(top)), msOfFrame(frame), curve.hopMs) << frame;
        // Between frames the curve follows a Catmull-Rom spline through the frames, whose
        // pieces around a lone frame are these, however near the frames lie.
        const double ms = msOfFrame(frame);
        for (std::size_t i = 0; i < curve.strength.size(); ++i) {
            const double off = curve.timeOf(static_cast<double>(i)) - ms;
            // Stays 0 beyond the two neighbouring frames, where a plain Catmull-Rom spline would
            // dip to about -0.07; the curve must not go negative there.
            double expected = 0;
            if (off >= 0) {
                const double t = off / (msOfFrame(frame + 1) - ms);
                expected = t < 1 ? 1 - 2.5 * t * t + 1.5 * t * t * t : 0;
            } else {
                // s runs from 0 at the previous frame to 1 at this one, mirroring t: half way
                // along, both formulas give 0.5625.
                const double s = 1 + off / (ms - msOfFrame(frame - 1));
                expected = s > 0 ? 0.5 * (s + 4 * s * s - 3 * s * s * s) : 0;
            }
            ASSERT_NEAR(curve.strength[i], expected, 1e-5) << frame << " step " << i;
        }
    }
    // The curve runs to the last frame and no further.
    const OnsetCurve curve = melodyOnsetCurve(Drawn(300).a);
    EXPECT_LE(curve.timeOf(static_cast<double>(curve.strength.size() - 1)), msOfFrame(299));
    EXPECT_GT(curve.timeOf(static_cast<double>(curve.strength.size())), msOfFrame(299));
}

TEST(MelodyOnsets, IncompleteActivationsGiveAnEmptyCurve) {
    Drawn shortOnsets(10);
    shortOnsets.a.onsets.resize(5);
    for (const PitchActivations& a : {PitchActivations{}, shortOnsets.a}) {
        const OnsetCurve curve = melodyOnsetCurve(a);
        EXPECT_TRUE(curve.strength.empty());
        // The hop must stay positive even without steps, since times are divided by it.
        EXPECT_GT(curve.hopMs, 0);
    }
}

// A stretch of the curve is the whole curve's steps there, clipped to the song.
TEST(MelodyOnsets, AStretchIsTheWholeCurvesStepsThere) {
    const Drawn drawn =
        Drawn(3 * 142).onset(20, 64, 0.8F).onset(141, 67, 0.6F).onset(300, 72, 0.9F);
    const OnsetCurve whole = melodyOnsetCurve(drawn.a);
    const struct {
        double fromMs, toMs;
    } stretches[] = {
        {0, 100}, {-50, 30}, {1500, 1700}, {msOfFrame(141) - 5, msOfFrame(143)}, {3400, 1e9}};
    for (const auto& s : stretches) {
        const OnsetCurve stretch = melodyOnsetCurve(drawn.a, {}, s.fromMs, s.toMs);
        ASSERT_FALSE(stretch.strength.empty()) << s.fromMs;
        EXPECT_EQ(stretch.hopMs, whole.hopMs);
        // The whole curve starts at 0, so dividing by the hop gives the index: from 1500 ms the
        // first step is 517, at about 1500.6 ms.
        const auto first = static_cast<std::size_t>(std::lround(stretch.firstMs / whole.hopMs));
        EXPECT_NEAR(stretch.firstMs, whole.timeOf(static_cast<double>(first)), 1e-9) << s.fromMs;
        EXPECT_GE(stretch.firstMs, s.fromMs);
        // One step earlier would fall before the requested start, or before the song, so no step
        // is missing at the front.
        EXPECT_LT(stretch.firstMs - whole.hopMs, std::max(s.fromMs, 0.0)) << s.fromMs;
        ASSERT_LE(first + stretch.strength.size(), whole.strength.size()) << s.fromMs;
        for (std::size_t i = 0; i < stretch.strength.size(); ++i) {
            ASSERT_EQ(stretch.strength[i], whole.strength[first + i]) << s.fromMs << " step " << i;
        }
        const double lastMs = stretch.timeOf(static_cast<double>(stretch.strength.size() - 1));
        EXPECT_LE(lastMs, s.toMs);
        // The stretch may end only because the next step would pass toMs or because the song's
        // curve ends, as it does for 1e9.
        EXPECT_TRUE(lastMs + whole.hopMs > s.toMs ||
                    first + stretch.strength.size() == whole.strength.size())
            << s.fromMs;
    }
    EXPECT_TRUE(melodyOnsetCurve(drawn.a, {}, 1e9, 2e9).strength.empty()) << "past the song";
    EXPECT_TRUE(melodyOnsetCurve(drawn.a, {}, 500, 400).strength.empty()) << "backwards";
}

}  // namespace
}  // namespace kavrel::testing
