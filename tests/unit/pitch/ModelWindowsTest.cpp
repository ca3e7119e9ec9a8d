#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "FakeNoteModel.h"
#include "pitch/ModelWindows.h"

namespace kavrel::testing {
namespace {

using namespace model_windows;

// Audio whose every sample tells its own index (1-based, so that padding reads as 0).
std::vector<float> countingAudio(std::int64_t samples) {
    std::vector<float> audio(static_cast<std::size_t>(samples));
    std::iota(audio.begin(), audio.end(), 1.0F);
    return audio;
}

TEST(ModelWindows, FramesFollowTheAudioAt86PerSecond) {
    struct Case {
        std::int64_t samples;
        std::int64_t frames;
    };
    // 86 frames a second, rounded down, whatever the window layout.
    for (const Case c : {Case{0, 0}, Case{256, 0}, Case{257, 1}, Case{22050, 86}, Case{11025, 43},
                         Case{22050 * 60, 5160}}) {
        EXPECT_EQ(framesOf(c.samples), c.frames) << c.samples;
    }
}

TEST(ModelWindows, WindowsStartHalfAnOverlapEarlyAndStepByTheHop) {
    const std::int64_t samples = 3 * kHopSamples;
    const std::vector<float> audio = countingAudio(samples);
    // The padded signal is 3,840 samples longer; windows start at every hop before its end.
    const std::int64_t padded = samples + kOverlapSamples / 2;
    const std::int64_t windows = windowCountOf(samples);
    ASSERT_EQ(windows, (padded + kHopSamples - 1) / kHopSamples);
    // One buffer for all of them, as the run uses it: each window is whole, nothing of the one
    // before left in it.
    std::vector<float> window(NoteModel::kWindowSamples, -1.0F);
    for (std::int64_t w = 0; w < windows; ++w) {
        fillWindowFrom(audio, windowStartOf(w), window);
        for (const std::int64_t at : {std::int64_t{0}, std::int64_t{kOverlapSamples / 2},
                                      std::int64_t{NoteModel::kWindowSamples - 1}}) {
            // Sample `at` of window w is padded-signal sample w·hop + at, audio sample that
            // less the lead-in; silence before the audio and after its end.
            const std::int64_t source = w * kHopSamples + at - kOverlapSamples / 2;
            const float expected =
                source >= 0 && source < samples ? static_cast<float>(source + 1) : 0.0F;
            EXPECT_EQ(window[static_cast<std::size_t>(at)], expected) << w << " " << at;
        }
    }
}

TEST(ModelWindows, StitchesTheMiddleOfEachWindowAndCutsToTheAudio) {
    for (const std::int64_t samples : {std::int64_t{1000}, std::int64_t{NoteModel::kWindowSamples},
                                       std::int64_t{5 * kHopSamples + 77}}) {
        FakeNoteModel model;
        const std::vector<float> audio(static_cast<std::size_t>(samples), 0.5F);
        const NoteModelRun run = activationsOf(model, audio);
        ASSERT_TRUE(run.ok());
        const PitchActivations& a = run.activations;
        ASSERT_EQ(a.frames, framesOf(samples)) << samples;
        for (int f = 0; f < a.frames; ++f) {
            // Frame f is frame 15 + f mod 142 of window f / 142.
            EXPECT_EQ(FakeNoteModel::countOf(a.note(f, 40)), f / kKeptFrames) << f;
            EXPECT_EQ(FakeNoteModel::countOf(a.onset(f, 0)), kOverlapFrames / 2 + f % kKeptFrames);
        }
        EXPECT_EQ(a.notes.size(), static_cast<std::size_t>(a.frames) * PitchActivations::kPitches);
        EXPECT_TRUE(a.contours.empty()) << "nothing reads a whole song's contours";
    }
}

// Audio that comes in pieces of a fixed size, as a song mixed and resampled a chunk at a time
// does, and may stop early with a reason.
class PiecewiseAudio : public HeldModelAudio {
  public:
    PiecewiseAudio(std::span<const float> samples, std::size_t piece, std::string failure = {})
        : HeldModelAudio(samples), piece_(piece), failure_(std::move(failure)) {}

    std::size_t readInto(std::vector<float>& to, std::size_t most) override {
        return HeldModelAudio::readInto(to, std::min(most, piece_));
    }
    std::string failure() const override { return failure_; }

  private:
    std::size_t piece_;
    std::string failure_;
};

// However the audio comes, the model hears every window whole and in order, and the frames are
// cut to the audio's length; over 30 windows the kept frames run ahead of the audio, so the
// last window's frames are cut short.
TEST(ModelWindows, AudioInPiecesGivesTheWindowsOfTheWhole) {
    for (const std::int64_t samples :
         {std::int64_t{0}, std::int64_t{1000}, std::int64_t{30 * kHopSamples + 77}}) {
        const std::vector<float> audio = countingAudio(samples);
        for (const std::size_t piece : {std::size_t{7}, std::size_t{30000}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::to_string(samples) + " in pieces of " + std::to_string(piece));
            FakeNoteModel model;
            PiecewiseAudio pieces(audio, piece);
            const NoteModelRun run = activationsOf(model, pieces);
            ASSERT_TRUE(run.ok());
            EXPECT_EQ(run.activations.frames, framesOf(samples));
            EXPECT_EQ(run.activations.notes.size(),
                      static_cast<std::size_t>(framesOf(samples)) * PitchActivations::kPitches);
            std::vector<float> window(NoteModel::kWindowSamples);
            ASSERT_LE(static_cast<std::int64_t>(model.heard.size()), windowCountOf(samples));
            for (std::size_t w = 0; w < model.heard.size(); ++w) {
                fillWindowFrom(audio, windowStartOf(static_cast<std::int64_t>(w)), window);
                ASSERT_EQ(model.heard[w], window) << w;
            }
        }
    }
}

TEST(ModelWindows, AudioThatStopsEarlySaysWhy) {
    const std::vector<float> audio = countingAudio(3 * kHopSamples);
    FakeNoteModel model;
    const std::span<const float> firstHop = std::span<const float>(audio).first(kHopSamples);
    PiecewiseAudio pieces(firstHop, 5000, "変換できません");
    const NoteModelRun run = activationsOf(model, pieces);
    EXPECT_EQ(run.error, "変換できません");
}

// The fake tells each frame's window and frame within it, so where the frame starts in the
// audio; a frame found by dividing by 256 is a frame off every 3.3 s.
TEST(ModelWindows, ASampleLiesInTheFrameThatHearsIt) {
    FakeNoteModel model;
    const std::vector<float> audio(static_cast<std::size_t>(4 * kHopSamples), 0.1F);
    const PitchActivations a = activationsOf(model, audio).activations;
    for (const std::int64_t sample :
         {std::int64_t{0}, std::int64_t{255}, std::int64_t{256}, std::int64_t{kHopSamples - 1},
          std::int64_t{kHopSamples}, std::int64_t{kHopSamples + 100 * 256 + 3},
          std::int64_t{3 * kHopSamples + 5}}) {
        const auto frame = static_cast<int>(frameOfSample(static_cast<double>(sample)));
        ASSERT_LT(frame, a.frames) << sample;
        const auto window = std::int64_t{FakeNoteModel::countOf(a.note(frame, 0))};
        const auto inWindow = std::int64_t{FakeNoteModel::countOf(a.onset(frame, 0))};
        const std::int64_t start =
            window * kHopSamples - kOverlapSamples / 2 + inWindow * NoteModel::kFrameHop;
        EXPECT_LE(start, sample) << sample;
        EXPECT_LT(sample, start + NoteModel::kFrameHop) << sample;
    }
}

// sampleOfFrame is where the fake says each frame's audio starts, and frameOfSample takes it
// back to the same frame: 256 samples apart inside a window, 68 across its edge.
TEST(ModelWindows, EveryFrameStartsWhereItsWindowPutsIt) {
    FakeNoteModel model;
    const std::vector<float> audio(static_cast<std::size_t>(4 * kHopSamples), 0.1F);
    const PitchActivations a = activationsOf(model, audio).activations;
    for (int f = 0; f < a.frames; ++f) {
        const auto window = std::int64_t{FakeNoteModel::countOf(a.note(f, 0))};
        const auto inWindow = std::int64_t{FakeNoteModel::countOf(a.onset(f, 0))};
        const std::int64_t start =
            window * kHopSamples - kOverlapSamples / 2 + inWindow * NoteModel::kFrameHop;
        ASSERT_EQ(sampleOfFrame(f), static_cast<double>(start)) << f;
        ASSERT_EQ(frameOfSample(sampleOfFrame(f)), static_cast<double>(f)) << f;
    }
    EXPECT_EQ(sampleOfFrame(kKeptFrames) - sampleOfFrame(kKeptFrames - 1), 68.0);
}

TEST(ModelWindows, AFailingWindowStopsTheRunWithItsReason) {
    FakeNoteModel model;
    model.failOn = 1;
    const std::vector<float> audio(static_cast<std::size_t>(4 * kHopSamples), 0.1F);
    const NoteModelRun run = activationsOf(model, audio);
    EXPECT_EQ(run.error, "fake failure");
    EXPECT_EQ(model.heard.size(), 2U);
}

}  // namespace
}  // namespace kavrel::testing
