#pragma once

#include <span>
#include <vector>

namespace kavrel {

// Changes the sample rate of mono audio; the platform does it with its own library
// (libsamplerate), in the pitch module.
class Resampler {
  public:
    virtual ~Resampler() = default;

    // `input` at `fromRate` as the same sound at `toRate`; nothing when it cannot.
    virtual std::vector<float> resample(std::span<const float> input, int fromRate, int toRate) = 0;
};

}  // namespace kavrel
