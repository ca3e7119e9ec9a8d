#pragma once

#include <span>
#include <vector>

namespace kavrel {

// Changes the sample rate of mono audio, a piece at a time, so that a whole song never needs to
// be held at both rates; the platform does it with its own library (libsamplerate), in the
// pitch module.
class Resampler {
  public:
    virtual ~Resampler() = default;

    // Starts a new sound from `fromRate` to `toRate`; false when it cannot.
    virtual bool start(int fromRate, int toRate) = 0;
    // Appends to `output` the sound of `input`, the piece after the one before; `last` gives
    // out what the filter still holds, and the sound ends there. False when it failed.
    virtual bool process(std::span<const float> input, bool last, std::vector<float>& output) = 0;
};

}  // namespace kavrel
