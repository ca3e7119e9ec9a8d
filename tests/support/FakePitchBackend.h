#pragma once

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pitch/NoteModel.h"
#include "pitch/PitchBackend.h"
#include "pitch/Resampler.h"
#include "song/Song.h"

namespace kavrel::testing {

// A model window's activations with nothing sounding, for fake models to fill in.
inline NoteModelRun silentWindow() {
    NoteModelRun result;
    PitchActivations& a = result.activations;
    a.frames = NoteModel::kWindowFrames;
    a.notes.assign(static_cast<std::size_t>(a.frames) * PitchActivations::kPitches, 0);
    a.onsets.assign(a.notes.size(), 0);
    a.contours.assign(static_cast<std::size_t>(a.frames) * PitchActivations::kContourBins, 0);
    return result;
}

// A note model that hears the MIDI note a song's level spells: a frame whose samples average
// n / 100 sounds note n (starting where the frame before it sounded another), and silence sounds
// nothing. Songs made by pitchedSong() say which notes they play where.
class LevelNoteModel : public NoteModel {
  public:
    NoteModelRun run(std::span<const float> window) override {
        NoteModelRun result = silentWindow();
        PitchActivations& a = result.activations;
        int before = -1;
        for (int f = 0; f < kWindowFrames; ++f) {
            double sum = 0;
            for (int s = f * kFrameHop; s < (f + 1) * kFrameHop && s < kWindowSamples; ++s) {
                sum += window[static_cast<std::size_t>(s)];
            }
            const int pitch = static_cast<int>(std::lround(sum / kFrameHop * 100)) -
                              PitchActivations::kLowestMidiNote;
            if (pitch >= 0 && pitch < PitchActivations::kPitches) {
                const auto at = static_cast<std::size_t>(f * PitchActivations::kPitches + pitch);
                a.notes[at] = 0.9F;
                a.onsets[at] = pitch != before ? 0.9F : 0.0F;
            }
            before = pitch;
        }
        return result;
    }
};

// A song at the note model's rate that holds each of `notes` for a second, as LevelNoteModel
// hears them; 0 is a second of silence.
inline std::shared_ptr<Song> pitchedSong(const std::vector<int>& notes) {
    const std::int64_t second = NoteModel::kSampleRate;
    const auto frames = static_cast<std::int64_t>(notes.size()) * second;
    auto song = std::make_shared<Song>(NoteModel::kSampleRate, frames, frames);
    for (const int note : notes) {
        const std::vector<float> level(2 * static_cast<std::size_t>(second),
                                       static_cast<float>(note) / 100.0F);
        song->append(level.data(), second);
    }
    song->finish();
    return song;
}

// Never asked to resample: the songs are at the model's rate already.
class RefusingResampler : public Resampler {
  public:
    bool start(int /*fromRate*/, int /*toRate*/) override { return false; }
    bool process(std::span<const float> /*input*/, bool /*last*/,
                 std::vector<float>& /*output*/) override {
        return false;
    }
};

// The pitch module as the test sets it: LevelNoteModel, or the reason there is no model.
class FakePitchBackend : public PitchBackend {
  public:
    std::string failure;

    NoteModelLoad noteModel() override {
        if (!failure.empty()) {
            return {nullptr, failure};
        }
        return {std::make_shared<LevelNoteModel>(), ""};
    }
    std::shared_ptr<Resampler> resampler() override {
        return std::make_shared<RefusingResampler>();
    }
};

}  // namespace kavrel::testing
