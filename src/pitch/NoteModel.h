#pragma once

#include <span>
#include <string>

#include "pitch/PitchActivations.h"

namespace kavrel {

// One run of the note model, or why it could not run.
struct NoteModelRun {
    PitchActivations activations;
    std::string error;

    bool ok() const { return error.empty(); }
};

// The trained note model (Basic Pitch's), which hears a fixed window of mono audio at its own
// rate and tells which pitches sound in each of its frames. The platform runs it, in the pitch
// module.
class NoteModel {
  public:
    static constexpr int kSampleRate = 22050;
    static constexpr int kFrameHop = 256;
    // Two seconds less one hop, as the model was trained.
    static constexpr int kWindowSamples = 2 * kSampleRate - kFrameHop;
    static constexpr int kWindowFrames = 172;

    virtual ~NoteModel() = default;

    // The kWindowFrames frames of `window`, kWindowSamples samples at kSampleRate.
    virtual NoteModelRun run(std::span<const float> window) = 0;
};

}  // namespace kavrel
