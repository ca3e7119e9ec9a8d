#pragma once

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

#include "song/OnsetDetection.h"

namespace kavrel::testing {

// Gives a set curve in `steps` steps of progress; while held it stops after the first step
// until released, so that a test can see it half done and cancel it.
class FakeOnsetDetection : public OnsetDetection {
  public:
    explicit FakeOnsetDetection(OnsetCurve curve, int steps = 4)
        : curve_(std::move(curve)), steps_(steps) {}

    std::atomic<bool> held{false};

    std::optional<OnsetCurve> detect(const Song& /*song*/, OnsetProgress& progress) override {
        for (int step = 1; step <= steps_; ++step) {
            if (progress.cancelled.load()) {
                return std::nullopt;
            }
            progress.done.store(static_cast<double>(step) / steps_);
            while (step == 1 && held.load() && !progress.cancelled.load()) {
                std::this_thread::yield();
            }
        }
        return curve_;
    }

  private:
    OnsetCurve curve_;
    int steps_;
};

}  // namespace kavrel::testing
