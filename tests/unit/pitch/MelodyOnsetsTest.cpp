#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "pitch/MelodyOnsets.h"
#include "pitch/ModelWindows.h"
#include "pitch/NoteModel.h"
#include "pitch/SnapCurve.h"

namespace kavrel::testing {
namespace {

using model_windows::sampleOfFrame;

// Silent activations of `frames` frames, with pitches set by hand.
struct Drawn {
    PitchActivations a;

    explicit Drawn(int frames) {
        a.frames = frames;
        a.notes.assign(static_cast<std::size_t>(frames) * PitchActivations::kPitches, 0.0F);
        a.onsets.assign(a.notes.size(), 0.0F);
    }
    static std::size_t at(int frame, int midi) {
        return static_cast<std::size_t>(frame) * PitchActivations::kPitches +
               static_cast<std::size_t>(midi - PitchActivations::kLowestMidiNote);
    }
    Drawn& onset(int frame, int midi, float level) {
        a.onsets[at(frame, midi)] = level;
        return *this;
    }
    // The pitch sounds from `frame` on, without an onset.
    Drawn& sound(int frame, int midi, float level) {
        for (int f = frame; f < a.frames; ++f) {
            a.notes[at(f, midi)] = level;
        }
        return *this;
    }
};

double msOfFrame(int frame) {
    return 1000.0 * sampleOfFrame(frame) / NoteModel::kSampleRate;
}

std::size_t strongestStep(const OnsetCurve& curve) {
    return static_cast<std::size_t>(std::max_element(curve.strength.begin(), curve.strength.end()) -
                                    curve.strength.begin());
}

TEST(MelodyOnsets, OnlyTheMelodysRangeStarts) {
    MelodyOnsetOptions upper;
    upper.lowestNote = 60;
    MelodyOnsetOptions rising;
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
        if (c.peak > 0) {
            EXPECT_NEAR(curve.timeOf(static_cast<double>(top)), msOfFrame(50), curve.hopMs / 2)
                << c.name;
        }
    }
}

// A start is placed where its frame lies in the song: frames are a window's 142 for 141.3
// frames' worth of audio, so frame × 256 samples would be 170 ms late by frame 2,840.
TEST(MelodyOnsets, EachFrameLiesAtItsOwnSongTime) {
    for (const int frame : {1, 77, 141, 142, 143, 5 * 142 + 70, 20 * 142, 20 * 142 + 140}) {
        const OnsetCurve curve = melodyOnsetCurve(Drawn(21 * 142).onset(frame, 70, 1.0F).a);
        ASSERT_EQ(curve.firstMs, 0) << frame;
        EXPECT_NEAR(curve.hopMs, 1000.0 * 64 / 22050, 1e-9);
        const std::size_t top = strongestStep(curve);
        EXPECT_NEAR(curve.timeOf(static_cast<double>(top)), msOfFrame(frame), curve.hopMs) << frame;
        // Between frames the curve follows a Catmull-Rom spline through the frames, whose
        // pieces around a lone frame are these, however near the frames lie.
        const double ms = msOfFrame(frame);
        for (std::size_t i = 0; i < curve.strength.size(); ++i) {
            const double off = curve.timeOf(static_cast<double>(i)) - ms;
            double expected = 0;
            if (off >= 0) {
                const double t = off / (msOfFrame(frame + 1) - ms);
                expected = t < 1 ? 1 - 2.5 * t * t + 1.5 * t * t * t : 0;
            } else {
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
        EXPECT_GT(curve.hopMs, 0);
    }
}

// Taps snap to the melody's starts when the song was heard through the note model, at the top
// of each; else to the mix's onsets, half way up their attacks as before.
TEST(MelodyOnsets, TapsSnapToTheMelodyWhenTheModelHeardTheSong) {
    const Drawn heard = Drawn(100).onset(50, 64, 0.8F).onset(60, 36, 0.9F);
    const Drawn unheard(0);
    const OnsetCurve mix{-5, 2.9, std::vector<float>(30, 0.5F)};
    struct Case {
        const char* name;
        const PitchActivations* activations;
        std::optional<OnsetCurve> mix;
        bool melody;  // the model's curve, else the mix's
    };
    const std::vector<Case> cases = {
        {"both", &heard.a, mix, true},
        {"the model's alone", &heard.a, std::nullopt, true},
        {"the mix's alone", nullptr, mix, false},
        {"the mix's, the model having heard nothing", &unheard.a, mix, false},
    };
    for (const Case& c : cases) {
        const std::optional<SnapCurve> chosen = snapCurveOf(c.activations, c.mix);
        ASSERT_TRUE(chosen) << c.name;
        const OnsetCurve expected = c.melody ? melodyOnsetCurve(heard.a) : mix;
        EXPECT_EQ(chosen->curve.firstMs, expected.firstMs) << c.name;
        EXPECT_EQ(chosen->curve.hopMs, expected.hopMs) << c.name;
        EXPECT_EQ(chosen->curve.strength, expected.strength) << c.name;
        EXPECT_EQ(chosen->options.riseShare, c.melody ? 1.0 : SnapOptions{}.riseShare) << c.name;
    }
    EXPECT_FALSE(snapCurveOf(nullptr, std::nullopt));
    EXPECT_FALSE(snapCurveOf(&unheard.a, std::nullopt));
}

}  // namespace
}  // namespace kavrel::testing
