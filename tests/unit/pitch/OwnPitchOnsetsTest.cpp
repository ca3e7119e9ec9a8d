#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "pitch/MelodyOnsets.h"
#include "pitch/SnapCurve.h"
#include "song/TapSnapping.h"

#include "DrawnFrames.h"

namespace kavrel::testing {
namespace {

// Two melody notes, each tapped a little off: a soft E4 starting at frame 100 and a soft G4
// at frame 160 (the last note, read as long as the one before, though it sounds on longer),
// over an accompaniment inside the melody's range.
TEST(OwnPitchOnsets, EachTapSnapsToItsOwnNotesStart) {
    const auto melody = [](DrawnFrames drawn) {
        return drawn.onset(100, 64, 0.5F)
            .sound(100, 160, 64, 0.8F)
            .onset(160, 67, 0.5F)
            .sound(160, 230, 67, 0.8F);
    };
    struct Case {
        const char* name;
        DrawnFrames drawn;
        std::vector<int> expected;  // the frames the taps snap to
    };
    const std::vector<Case> cases = {
        {"a pad's louder starts just before the melody's",
         melody(DrawnFrames(300)
                    .onset(96, 55, 0.9F)
                    .sound(96, 157, 55, 0.4F)
                    .onset(157, 60, 0.9F)
                    .sound(157, 300, 60, 0.4F)),
         {100, 160}},
        {"a note sliding in, starting a semitone under its pitch",
         DrawnFrames(300)
             .onset(96, 55, 0.9F)
             .sound(96, 300, 55, 0.3F)
             .onset(100, 63, 0.5F)
             .sound(100, 160, 64, 0.8F)
             .onset(160, 66, 0.5F)
             .sound(160, 230, 67, 0.8F),
         {100, 160}},
        {"a legato change of pitch, with a wobble of the new pitch later on",
         DrawnFrames(300)
             .onset(100, 64, 0.5F)
             .sound(100, 160, 64, 0.8F)
             .sound(160, 230, 67, 0.8F)
             .onset(166, 67, 0.3F),
         {100, 160}},
        {"nothing sounding: the range's strongest starts",
         DrawnFrames(300).onset(100, 72, 0.6F).onset(97, 36, 0.9F).onset(157, 70, 0.7F),
         {100, 157}},
    };
    for (const Case& c : cases) {
        const std::vector<double> taps = {msOfFrame(97), msOfFrame(158)};
        const std::optional<SnapCurve> snap = snapCurveOf(&c.drawn.a, nullptr, taps);
        ASSERT_TRUE(snap) << c.name;
        const std::vector<double> snapped = snap->snap(taps);
        ASSERT_EQ(snapped.size(), taps.size());
        for (std::size_t i = 0; i < taps.size(); ++i) {
            EXPECT_NEAR(snapped[i], msOfFrame(c.expected[i]), 3.0) << c.name << ", tap " << i;
        }
    }
}

// Taps snap to the model's starts when the song was heard through it, in the middle of each
// attack; else to the mix's onsets, half way up their attacks as before.
TEST(OwnPitchOnsets, TapsSnapToTheModelWhenItHeardTheSong) {
    const DrawnFrames heard = DrawnFrames(100).onset(50, 64, 0.8F).onset(60, 36, 0.9F);
    const DrawnFrames unheard(0);
    const OnsetCurve mix{-5, 2.9, std::vector<float>(300, 0.5F)};
    struct Case {
        const char* name;
        const PitchActivations* activations;
        const OnsetCurve* mix;
        bool model;  // the model's curve, else the mix's
    };
    const std::vector<Case> cases = {
        {"both", &heard.a, &mix, true},
        {"the model's alone", &heard.a, nullptr, true},
        {"the mix's alone", nullptr, &mix, false},
        {"the mix's, the model having heard nothing", &unheard.a, &mix, false},
    };
    const std::vector<double> taps = {msOfFrame(50)};
    for (const Case& c : cases) {
        const std::optional<SnapCurve> chosen = snapCurveOf(c.activations, c.mix, taps);
        ASSERT_TRUE(chosen) << c.name;
        const OnsetCurve near = chosen->curveNear(0, 100, 700);
        // The tap's note has no pitch sounding in it: the whole range's starts.
        const OnsetCurve expected =
            c.model ? melodyOnsetCurve(heard.a, {}, 100, 700)
                    : OnsetCurve{mix.timeOf(37), mix.hopMs, std::vector<float>(207, 0.5F)};
        EXPECT_NEAR(near.firstMs, expected.firstMs, 1e-9) << c.name;
        EXPECT_EQ(near.hopMs, expected.hopMs) << c.name;
        EXPECT_EQ(near.strength, expected.strength) << c.name;
        EXPECT_EQ(chosen->options.middleOfAttack, c.model) << c.name;
        EXPECT_EQ(chosen->options.riseShare, SnapOptions{}.riseShare) << c.name;
    }
    EXPECT_FALSE(snapCurveOf(nullptr, nullptr, taps));
    EXPECT_FALSE(snapCurveOf(&unheard.a, nullptr, taps));
}

}  // namespace
}  // namespace kavrel::testing
