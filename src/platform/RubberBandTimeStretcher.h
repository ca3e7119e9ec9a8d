#pragma once

#include <memory>

#include "song/TimeStretcher.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace kavrel {

// Rubber Band's real-time stretcher with its finer (R3) engine, over two channels of input at
// `sampleRate`, never given more than `maxProcessSize` frames at once so that it allocates
// nothing while it plays.
class RubberBandTimeStretcher : public TimeStretcher {
  public:
    RubberBandTimeStretcher(int sampleRate, int maxProcessSize);
    ~RubberBandTimeStretcher() override;

    void reset(double timeRatio, double pitchScale) override;
    int startPad() const override;
    int startDelay() const override;
    int samplesRequired() const override;
    int maxProcessSize() const override { return maxProcessSize_; }
    void process(const float* const* channels, int frames) override;
    int available() const override;
    int retrieve(float* const* channels, int frames) override;

  private:
    const int maxProcessSize_;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
};

}  // namespace kavrel
