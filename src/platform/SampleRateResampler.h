#pragma once

#include <memory>

#include "pitch/Resampler.h"

struct SRC_STATE_tag;

namespace kavrel {

// libsamplerate's band-limited sinc converter at its medium quality: a 97 dB stop band, well
// below anything the note model hears.
class SampleRateResampler : public Resampler {
  public:
    SampleRateResampler();
    ~SampleRateResampler() override;
    SampleRateResampler(const SampleRateResampler&) = delete;
    SampleRateResampler& operator=(const SampleRateResampler&) = delete;

    bool start(int fromRate, int toRate) override;
    bool process(std::span<const float> input, bool last, std::vector<float>& output) override;

  private:
    SRC_STATE_tag* state_ = nullptr;
    double ratio_ = 0;
};

}  // namespace kavrel
