#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pitch/NoteModel.h"

namespace kavrel::testing {

// A note model that keeps the windows it hears and marks each frame it gives with where it
// came from: note activation = mark(window number), onset = mark(frame in the window), contour =
// the window's first sample. Fails on window `failOn` (counted from 0) if set.
class FakeNoteModel : public NoteModel {
  public:
    // Activations are levels 0..1: a count is marked in 1/1024ths of one.
    static float mark(int count) { return static_cast<float>(count) / 1024.0F; }
    static int countOf(float level) { return static_cast<int>(std::lround(level * 1024.0F)); }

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
            a.notes.insert(a.notes.end(), PitchActivations::kPitches, mark(number));
            a.onsets.insert(a.onsets.end(), PitchActivations::kPitches, mark(f));
            a.contours.insert(a.contours.end(), PitchActivations::kContourBins,
                              window.empty() ? 0.0F : window.front());
        }
        return result;
    }
};

}  // namespace kavrel::testing
