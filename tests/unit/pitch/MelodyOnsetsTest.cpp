#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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
        EXPECT_NEAR(curve.strength[top], c.peak, 1e-6) << c.name;
        if (c.peak > 0) {
            EXPECT_NEAR(curve.timeOf(static_cast<double>(top)), msOfFrame(50), curve.hopMs / 2)
                << c.name;
        }
    }
}

// A start is placed where its frame lies in the song: frames are a window's 142 for 141.3
// frames' worth of audio, so frame × 256 samples would be 170 ms late by frame 2,840.
TEST(MelodyOnsets, EachFrameLiesAtItsOwnSongTime) {
    for (const int frame : {0, 1, 77, 141, 142, 143, 5 * 142 + 70, 20 * 142, 20 * 142 + 141}) {
        const OnsetCurve curve = melodyOnsetCurve(Drawn(21 * 142).onset(frame, 70, 1.0F).a);
        ASSERT_EQ(curve.firstMs, 0) << frame;
        EXPECT_NEAR(curve.hopMs, 1000.0 * 64 / 22050, 1e-9);
        const std::size_t top = strongestStep(curve);
        EXPECT_NEAR(curve.timeOf(static_cast<double>(top)), msOfFrame(frame), curve.hopMs)
            << frame;
        // Between frames the curve runs straight from one to the next, however near they lie.
        const double ms = msOfFrame(frame);
        for (std::size_t i = 0; i < curve.strength.size(); ++i) {
            const double off = curve.timeOf(static_cast<double>(i)) - ms;
            const double gap = (off < 0 ? ms - msOfFrame(frame - 1) : msOfFrame(frame + 1) - ms);
            const double expected = std::max(0.0, 1.0 - std::abs(off) / gap);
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

// The mix's onsets are kept where the melody starts a note within the spread, and only there.
TEST(MelodyOnsets, TheMixsOnsetsCountWhereTheMelodyStarts) {
    const OnsetCurve mix{0, 2, std::vector<float>(100, 1.0F)};  // 0 to 198 ms
    OnsetCurve melody{50, 10, std::vector<float>(10, 0.0F)};    // 50 to 140 ms
    melody.strength[5] = 0.5F;                                  // 100 ms
    const OnsetCurve weighted = onsetsOfMelody(mix, melody, 12);
    ASSERT_EQ(weighted.strength.size(), mix.strength.size());
    EXPECT_EQ(weighted.firstMs, mix.firstMs);
    EXPECT_EQ(weighted.hopMs, mix.hopMs);
    for (std::size_t i = 0; i < mix.strength.size(); ++i) {
        const double ms = mix.timeOf(static_cast<double>(i));
        EXPECT_EQ(weighted.strength[i], std::abs(ms - 100) <= 12 ? 0.5F : 0.0F) << ms;
    }
    const OnsetCurve noMelody = onsetsOfMelody(mix, OnsetCurve{});
    EXPECT_EQ(noMelody.strength, std::vector<float>(100, 0.0F));
}

}  // namespace
}  // namespace kavrel::testing
