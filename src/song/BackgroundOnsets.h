#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "model/WorkThreads.h"
#include "song/OnsetDetection.h"

namespace kavrel {

// One song's onset detection away from the window (on `threads`), so that it never waits for it:
// the window polls progress() and curve(), and dropping it cancels the work.
class BackgroundOnsets {
  public:
    BackgroundOnsets(std::shared_ptr<OnsetDetection> detection, std::shared_ptr<const Song> song,
                     WorkThreads& threads = ownThreads());
    ~BackgroundOnsets();
    BackgroundOnsets(const BackgroundOnsets&) = delete;
    BackgroundOnsets& operator=(const BackgroundOnsets&) = delete;

    double progress() const;
    bool isFinished() const;
    // The curve once detection finished; nothing before, after a cancel, or when it failed.
    std::optional<OnsetCurve> curve() const;
    void cancel();
    // Until the work ends (for tests and tools).
    void wait();

  private:
    OnsetProgress progress_;
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::optional<OnsetCurve> curve_;
    std::unique_ptr<StartedWork> work_;  // last: dropped first, while the rest is still there
};

}  // namespace kavrel
