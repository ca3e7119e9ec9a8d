#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pitch/NoteModel.h"

namespace kavrel::testing {

// A note model that keeps the windows it hears and marks each frame it gives with where it
// came from: note activation = window number, onset = frame in the window, contour = the
// window's first sample. Fails on window `failOn` (counted from 0) if set.
class FakeNoteModel : public NoteModel {
  public:
    std::vector<std::vector<float>> heard;
    int failOn = -1;

    NoteModelRun run(std::span<const float> window) override {
        NoteModelRun result;
        const auto number = static_cast<int>(heard.size());
        heard.emplace_back(window.begin(), window.end());
        if (number == failOn) {
            result.error = "fake failure";
            return result;
        }
        PitchActivations& a = result.activations;
        a.frames = kWindowFrames;
        for (int f = 0; f < kWindowFrames; ++f) {
            a.notes.insert(a.notes.end(), PitchActivations::kPitches, static_cast<float>(number));
            a.onsets.insert(a.onsets.end(), PitchActivations::kPitches, static_cast<float>(f));
            a.contours.insert(a.contours.end(), PitchActivations::kContourBins,
                              window.empty() ? 0.0F : window.front());
        }
        return result;
    }
};

}  // namespace kavrel::testing
