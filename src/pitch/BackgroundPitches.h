#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pitch/ModelWindows.h"
#include "pitch/PitchActivations.h"

namespace kavrel {

class PitchBackend;
class Song;

// The note model over one whole song on a thread of its own, so that the window never waits
// for it: loading the model (the first ask loads the pitch module and reads the weights), the
// mono mix at the model's rate, and every window. The window polls progress() and
// activations(); dropping it cancels the work between two windows.
class BackgroundPitches {
  public:
    // `backend` outlives this.
    BackgroundPitches(PitchBackend& backend, std::shared_ptr<const Song> song);
    ~BackgroundPitches();
    BackgroundPitches(const BackgroundPitches&) = delete;
    BackgroundPitches& operator=(const BackgroundPitches&) = delete;

    // 0..1: the mix and the resampling count for kInputShare, the windows for the rest.
    double progress() const;
    bool isFinished() const;
    // The song's activations once the run finished; nothing before, after a cancel, or when it
    // failed.
    std::shared_ptr<const PitchActivations> activations() const;
    // Why a finished run gave nothing; empty while it runs, after a cancel, or when it worked.
    std::string failure() const;
    void cancel();
    // Until the thread ends (for tests and tools).
    void wait();

    static constexpr double kInputShare = 0.15;

  private:
    void run(PitchBackend& backend, const std::shared_ptr<const Song>& song);
    void finish(std::shared_ptr<const PitchActivations> activations, std::string failure);

    ModelProgress progress_;
    std::atomic<bool> inputReady_{false};
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::shared_ptr<const PitchActivations> activations_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace kavrel
