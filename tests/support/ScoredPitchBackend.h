#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FakePitchBackend.h"
#include "pitch/ModelWindows.h"
#include "pitch/NoteModel.h"
#include "pitch/PitchBackend.h"
#include "pitch/Resampler.h"

namespace kavrel::testing {

// The notes sounding at a moment of the song (ms), as the test scripts them. A lone note sounds
// clearly (0.9); the notes of a chord share the sound and each sounds at 0.6.
using Score = std::function<std::vector<int>(double ms)>;

// A note model that hears the notes `score` gives at each of its frames, counting the windows
// of the one song it hears, which come in order.
class ScoredNoteModel : public NoteModel {
  public:
    explicit ScoredNoteModel(Score score) : score_(std::move(score)) {}

    NoteModelRun run(std::span<const float> /*window*/) override {
        using namespace model_windows;
        NoteModelRun result = silentWindow();
        PitchActivations& a = result.activations;
        std::vector<int> before;
        for (int f = 0; f < kWindowFrames; ++f) {
            const double sample = static_cast<double>(windows_) * kHopSamples -
                                  kOverlapSamples / 2.0 + (f + 0.5) * kFrameHop;
            const std::vector<int> notes = score_(sample * 1000 / kSampleRate);
            const float level = notes.size() > 1 ? 0.6F : 0.9F;
            for (const int note : notes) {
                const auto at = static_cast<std::size_t>(f * PitchActivations::kPitches + note -
                                                         PitchActivations::kLowestMidiNote);
                a.notes[at] = level;
                a.onsets[at] =
                    std::find(before.begin(), before.end(), note) == before.end() ? 0.9F : 0.0F;
            }
            before = notes;
        }
        ++windows_;
        return result;
    }

  private:
    Score score_;
    int windows_ = 0;
};

// Gives silence of the right length at the model's rate: the model reads its score, not
// the samples.
class LengthResampler : public Resampler {
  public:
    bool start(int fromRate, int toRate) override {
        from_ = fromRate;
        to_ = toRate;
        return true;
    }
    bool process(std::span<const float> input, bool /*last*/, std::vector<float>& output) override {
        output.resize(output.size() + input.size() * static_cast<std::size_t>(to_) /
                                          static_cast<std::size_t>(from_));
        return true;
    }

  private:
    int from_ = 1;
    int to_ = 1;
};

class ScoredPitchBackend : public PitchBackend {
  public:
    Score score;
    std::string failure;  // when set, the model cannot load
    int loads = 0;

    NoteModelLoad noteModel() override {
        ++loads;
        if (!failure.empty()) {
            return {nullptr, failure};
        }
        return {std::make_shared<ScoredNoteModel>(score), ""};
    }
    std::shared_ptr<Resampler> resampler() override { return std::make_shared<LengthResampler>(); }
};

// The melody's notes start at 0.5 s, 1.0 s, 1.5 s and 2.0 s of the song and end at 2.5 s: C4,
// E4, a G4–B♭4 dyad (no note stands out: doubtful) and B4.
inline std::vector<int> melodyScore(double ms) {
    if (ms >= 500 && ms < 1000) {
        return {60};
    }
    if (ms >= 1000 && ms < 1500) {
        return {64};
    }
    if (ms >= 1500 && ms < 2000) {
        return {67, 70};
    }
    if (ms >= 2000 && ms < 2500) {
        return {71};
    }
    return {};
}

}  // namespace kavrel::testing
