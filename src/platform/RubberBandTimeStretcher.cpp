/*
 * Wraps one Rubber Band stretcher so that callers work in int frame counts. After a reset sets the
 * ratios, input goes in through process and finished frames come out through available and
 * retrieve. The counts are cast between int and size_t on the way.
 */
#include "RubberBandTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace kavrel {

using RubberBand::RubberBandStretcher;

RubberBandTimeStretcher::RubberBandTimeStretcher(int sampleRate, int maxProcessSize)
    : maxProcessSize_(maxProcessSize),
      stretcher_(std::make_unique<RubberBandStretcher>(
          static_cast<std::size_t>(sampleRate), 2,
          RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner)) {
    stretcher_->setMaxProcessSize(static_cast<std::size_t>(maxProcessSize));
}

RubberBandTimeStretcher::~RubberBandTimeStretcher() = default;

void RubberBandTimeStretcher::reset(double timeRatio, double pitchScale) {
    stretcher_->reset();
    stretcher_->setTimeRatio(timeRatio);
    stretcher_->setPitchScale(pitchScale);
}

int RubberBandTimeStretcher::startPad() const {
    return static_cast<int>(stretcher_->getPreferredStartPad());
}

int RubberBandTimeStretcher::startDelay() const {
    return static_cast<int>(stretcher_->getStartDelay());
}

int RubberBandTimeStretcher::samplesRequired() const {
    return static_cast<int>(stretcher_->getSamplesRequired());
}

void RubberBandTimeStretcher::process(const float* const* channels, int frames) {
    // A negative count would wrap to a huge size_t, so it becomes 0. The final flag stays false:
    // the input is never declared finished, and more may follow.
    stretcher_->process(channels, static_cast<std::size_t>(std::max(frames, 0)), false);
}

int RubberBandTimeStretcher::available() const {
    // Rubber Band answers -1 once a finished stream is drained; callers see 0 instead.
    return std::max(stretcher_->available(), 0);
}

int RubberBandTimeStretcher::retrieve(float* const* channels, int frames) {
    return static_cast<int>(
        stretcher_->retrieve(channels, static_cast<std::size_t>(std::max(frames, 0))));
}

}  // namespace kavrel
