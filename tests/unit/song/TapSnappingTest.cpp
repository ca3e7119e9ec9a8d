#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "song/TapSnapping.h"

namespace kavrel::testing {
namespace {

constexpr double kHopMs = 10;

// A quiet curve (a ripple of 0.1) two seconds long, with an attack at each of `onsets` (ms, on
// a hop): half way up to `height` there, at the top a hop later, then falling.
OnsetCurve curveWith(const std::vector<std::pair<double, float>>& onsets) {
    OnsetCurve curve{0, kHopMs, std::vector<float>(200)};
    for (std::size_t k = 0; k < curve.strength.size(); ++k) {
        curve.strength[k] = k % 2 == 0 ? 0.1F : 0.12F;
    }
    for (const auto& [ms, height] : onsets) {
        const auto k = static_cast<std::size_t>(std::lround(ms / kHopMs));
        curve.strength[k] = (curve.strength[k - 1] + height) / 2;
        curve.strength[k + 1] = height;
        curve.strength[k + 2] = height / 2;
    }
    return curve;
}

struct SnapCase {
    const char* what;
    std::vector<std::pair<double, float>> onsets;
    std::vector<double> taps;
    std::vector<double> expected;
};

TEST(TapSnappingTest, TapsMoveToTheOnsetsNearThem) {
    const SnapCase cases[] = {
        {"each tap to its own onset",
         {{500, 1}, {800, 1}, {1100, 1}},
         {530, 770, 1120},
         {500, 800, 1100}},
        {"no further back than the cap", {{500, 1}, {1000, 1}}, {660, 1900}, {660, 1900}},
        {"no further forward than the cap", {{500, 1}}, {410}, {410}},
        {"a tap 120 ms late finds its note", {{500, 1}}, {620}, {500}},
        {"a late tap looks nearly half way back to the one before",
         {{410, 1}},
         {300, 500},
         {300, 410}},
        {"a tap 120 ms early does not: people tap early by less", {{500, 1}}, {380}, {380}},
        {"no further than a share of a short gap", {{460, 1}}, {430, 500}, {430, 500}},
        {"a closer onset beats a slightly stronger far one", {{480, 1}, {560, 1.1F}}, {490}, {480}},
        {"a much stronger onset wins from further", {{480, 0.4F}, {540, 2}}, {500}, {540}},
        {"a tap on an onset stays there beside a stronger one", {{500, 1}, {560, 2}}, {500}, {500}},
        {"a tap just after an onset goes to it, not to a stronger one before",
         {{380, 2}, {500, 1}},
         {510},
         {500}},
        {"a tap without a clear onset stays", {{1500, 1}}, {500, 800}, {500, 800}},
        {"a tap on a peak stays on it", {{600, 1}}, {600}, {600}},
    };
    for (const auto& c : cases) {
        const auto snapped = snapTaps(c.taps, curveWith(c.onsets));
        ASSERT_EQ(snapped.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < snapped.size(); ++i) {
            EXPECT_NEAR(snapped[i], c.expected[i], 1.0) << c.what << ", tap " << i;
        }
    }
}

// A note's start rises from the floor to its top at 500 ms and falls back into its body, where
// the curve swells again (a piano's decay heard a second time, a flute's breath) from above half
// of that swell's top. A late tap on the swell belongs to the start; a start of its own, or a
// swell with nothing higher before it, still holds a tap on it.
TEST(TapSnappingTest, ATapOnASwellInANotesBodyGoesToItsStart) {
    struct Case {
        const char* what;
        float startHeight;
        std::vector<float> body;  // from hop 53 on, after the start's top at hop 51
        double tap;
        double expected;
    };
    const Case cases[] = {
        {"a swell 80 ms into the note",
         1,
         {0.35F, 0.3F, 0.3F, 0.3F, 0.38F, 0.45F, 0.4F, 0.3F},
         580,
         500},
        {"a ripple 50 ms into the note", 1, {0.3F, 0.25F, 0.22F, 0.24F, 0.25F, 0.2F}, 560, 500},
        {"the next note's start, rising from the floor",
         1,
         {0.3F, 0.15F, 0.1F, 0.12F, 0.38F, 0.45F, 0.4F, 0.1F},
         580,
         566},
        {"a swell after a lower start",
         0.4F,
         {0.3F, 0.3F, 0.3F, 0.3F, 0.38F, 0.45F, 0.4F, 0.3F},
         580,
         569},
    };
    for (const Case& c : cases) {
        OnsetCurve curve{0, kHopMs, std::vector<float>(200, 0.1F)};
        curve.strength[50] = (0.1F + c.startHeight) / 2;
        curve.strength[51] = c.startHeight;
        curve.strength[52] = c.startHeight / 2;
        std::copy(c.body.begin(), c.body.end(), curve.strength.begin() + 53);
        EXPECT_NEAR(snapTaps({c.tap}, curve)[0], c.expected, 3.0) << c.what;
    }
}

TEST(TapSnappingTest, NoTapMovesBeforeTheSongsStart) {
    // The detector's curve starts before the song, its first attack rising there.
    OnsetCurve curve = curveWith({{20, 1}, {460, 1}});
    curve.firstMs = -40;  // the attacks rise at -20 ms and 420 ms of song time
    const auto snapped = snapTaps({10, 440}, curve);
    EXPECT_EQ(snapped[0], 0.0);
    EXPECT_NEAR(snapped[1], 420, 1.0) << "later taps snap as the curve says";
}

TEST(TapSnappingTest, TapsNeverMeetNorPassEachOther) {
    // One strong onset between taps that each could reach it alone.
    const OnsetCurve curve = curveWith({{500, 1}});
    const std::vector<std::vector<double>> tappings = {
        {470, 530}, {490, 510}, {440, 500, 560}, {300, 480, 495, 700}};
    for (const auto& taps : tappings) {
        const auto snapped = snapTaps(taps, curve);
        for (std::size_t i = 0; i + 1 < snapped.size(); ++i) {
            EXPECT_LT(snapped[i], snapped[i + 1]) << "tapping of " << taps.size() << ", tap " << i;
        }
        int onOnset = 0;
        for (const double t : snapped) {
            onOnset += std::abs(t - 500) < 1 ? 1 : 0;
        }
        EXPECT_LE(onOnset, 1);
    }
}

// An attack is placed the chosen share of the way up its rise, the top (1) at the vertex of
// the parabola through the peak's hop and its neighbours.
TEST(TapSnappingTest, AttacksAreFoundBetweenHops) {
    struct Case {
        const char* what;
        float before, peak, after;  // hops 41 to 43, over a floor of 0.1
        double riseShare;
        double expected;
    };
    const Case cases[] = {
        {"half way up (0.55), a quarter of the way from hop 41 to 42", 0.4F, 1, 0.3F, 0.5, 412.5},
        {"a quarter of the way up (0.325), in the hop before", 0.4F, 1, 0.3F, 0.25, 407.5},
        {"the top of an even peak", 0.5F, 1, 0.5F, 1, 420},
        {"the top leaning to a high next hop", 0.1F, 1, 0.9F, 1, 424},
        {"the top leaning a little to a higher hop before", 0.4F, 1, 0.3F, 1, 420 - 5 / 13.0},
    };
    for (const Case& c : cases) {
        OnsetCurve curve{0, kHopMs, std::vector<float>(100, 0.1F)};
        curve.strength[41] = c.before;
        curve.strength[42] = c.peak;
        curve.strength[43] = c.after;
        SnapOptions options;
        options.riseShare = c.riseShare;
        const auto snapped = snapTaps({420}, curve, options);
        EXPECT_NEAR(snapped[0], c.expected, 0.01) << c.what;
    }
}

// In the middle of an attack: half way between where it rises through half its height and
// where it falls back through that level, or stops falling (the next attack) above it.
TEST(TapSnappingTest, AttacksArePlacedInTheirMiddle) {
    struct Case {
        const char* what;
        std::vector<float> attack;  // from hop 40 on, over a floor of 0.1
        double expected;
    };
    const Case cases[] = {
        {"a symmetric top: at the top", {0.1F, 0.55F, 1, 0.55F, 0.1F}, 420},
        {"a sharp rise, a long top: after the top",
         {0.1F, 1, 0.95F, 0.9F, 0.6F, 0.1F},
         0.5 * (405 + 441)},
        {"a fall cut short by the next attack", {0.1F, 1, 0.8F, 0.9F, 0.1F}, 0.5 * (405 + 420)},
    };
    for (const Case& c : cases) {
        OnsetCurve curve{0, kHopMs, std::vector<float>(100, 0.1F)};
        std::copy(c.attack.begin(), c.attack.end(), curve.strength.begin() + 40);
        SnapOptions options;
        options.middleOfAttack = true;
        EXPECT_NEAR(snapTaps({420}, curve, options)[0], c.expected, 0.01) << c.what;
    }
}

// Each tap may read a curve of its own; the stretches one curve gives around each tap snap it
// as the whole curve does.
TEST(TapSnappingTest, EachTapSnapsToItsOwnCurve) {
    const OnsetCurve first = curveWith({{470, 1}, {790, 1}});
    const OnsetCurve second = curveWith({{520, 1}, {830, 1}});
    const CurveNearTap own = [&](std::size_t tap, double, double) {
        return tap == 0 ? first : second;
    };
    const std::vector<double> snapped = snapTaps({500, 800}, own);
    ASSERT_EQ(snapped.size(), 2U);
    EXPECT_NEAR(snapped[0], 470, 1.0);
    EXPECT_NEAR(snapped[1], 830, 1.0);

    const OnsetCurve curve = curveWith({{100, 1}, {500, 1}, {560, 1.1F}, {800, 0.4F}, {1900, 1}});
    const std::vector<std::vector<double>> tappings = {
        {90, 530, 770}, {480, 510, 540}, {20, 1880, 1990}, {-300, 2500}};
    for (const auto& taps : tappings) {
        const std::vector<double> byStretches = snapTaps(taps, stretchesOf(curve));
        const std::vector<double> byWhole = snapTaps(taps, curve);
        ASSERT_EQ(byStretches.size(), byWhole.size());
        for (std::size_t i = 0; i < taps.size(); ++i) {
            EXPECT_NEAR(byStretches[i], byWhole[i], 1e-9) << "tapping from " << taps.front();
        }
    }
}

// Where a tap's own curve has no clear onset within reach, it snaps to the other curve's.
TEST(TapSnappingTest, AnotherCurveWhereTheOwnHasNone) {
    const OnsetCurve own = curveWith({{500, 1}});
    const OnsetCurve other = curveWith({{480, 1}, {1150, 1}});
    const std::vector<double> snapped =
        snapTaps({510, 1200, 1700}, stretchesOf(own), {}, stretchesOf(other));
    const std::vector<double> expected = {500, 1150, 1700};
    ASSERT_EQ(snapped.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(snapped[i], expected[i], 1.0) << "tap " << i;
    }
}

TEST(TapSnappingTest, OddInputLeavesTapsAlone) {
    const OnsetCurve curve = curveWith({{500, 1}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        OnsetCurve curve;
        std::vector<double> taps;
        std::vector<double> expected;
    } cases[] = {
        {"no curve", {}, {510}, {510}},
        {"no hop", {0, 0, curve.strength}, {510}, {510}},
        {"taps out of order", curve, {520, 490}, {520, 490}},
        {"the same tap twice", curve, {510, 510}, {510, 510}},
        {"far outside the song", curve, {-1e300, 1e300}, {-1e300, 1e300}},
        {"no taps", curve, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapTaps(c.taps, c.curve), c.expected) << c.what;
    }
    const auto withNan = snapTaps({nan, 510}, curve);
    EXPECT_TRUE(std::isnan(withNan[0]));
    EXPECT_EQ(withNan[1], 510) << "beside a tap without a time";
}

}  // namespace
}  // namespace kavrel::testing
