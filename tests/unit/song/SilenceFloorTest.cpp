#include <gtest/gtest.h>

#include <vector>

#include "song/SilenceFloor.h"
#include "song/TapSnapping.h"

#include "NearSilence.h"

namespace kavrel::testing {
namespace {

// A relative onset curve finds starts in noise of a bit as readily as in a note: a curve
// with the same attack every 200 ms from 180 ms on, over a second of near-silence and then a
// tone.
TEST(SilenceFloorTest, NoNoteStartsOnNearSilence) {
    const auto song = nearSilence(1000, 1000);
    OnsetCurve curve{0, 10, std::vector<float>(200, 0.1F)};
    for (std::size_t k = 18; k + 2 < curve.strength.size(); k += 20) {
        curve.strength[k] = 0.55F;
        curve.strength[k + 1] = 1;
        curve.strength[k + 2] = 0.5F;
    }
    struct Case {
        const char* what;
        double tap;
        double expected;
    };
    const Case cases[] = {
        {"a tap on near-silence stays", 600, 600},
        {"so does one whose attack is followed by 40 ms of near-silence", 800, 800},
        {"a tap on an attack just before the tone snaps", 1000, 980},
        {"a tap inside the tone snaps", 1200, 1180},
    };
    for (const Case& c : cases) {
        const std::vector<double> snapped =
            snapTaps({c.tap}, aboveSilence(stretchesOf(curve), *song));
        EXPECT_NEAR(snapped[0], c.expected, 1.0) << c.what;
    }
}

}  // namespace
}  // namespace kavrel::testing
