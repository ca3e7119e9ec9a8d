#pragma once

#include "pitch/Resampler.h"

namespace kavrel {

// libsamplerate's band-limited sinc converter at its medium quality: a 97 dB stop band, well
// below anything the note model hears.
class SampleRateResampler : public Resampler {
  public:
    std::vector<float> resample(std::span<const float> input, int fromRate, int toRate) override;
};

}  // namespace kavrel
