#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "model/WorkThreads.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchActivations.h"

namespace kavrel {

class PitchBackend;
class Song;

// The note model over one whole song away from the window (on `threads`), so that the window
// never waits for it: loading the model (the first ask loads the pitch module and reads the
// weights), then every window, the song mixed and brought to the model's rate as the windows need
// it. The window polls progress() and activations(); dropping it cancels the work between two
// windows.
class BackgroundPitches {
  public:
    // `backend` outlives this.
    BackgroundPitches(PitchBackend& backend, std::shared_ptr<const Song> song,
                      WorkThreads& threads = ownThreads());
    ~BackgroundPitches();
    BackgroundPitches(const BackgroundPitches&) = delete;
    BackgroundPitches& operator=(const BackgroundPitches&) = delete;

    // 0..1: the share of the model's windows heard.
    double progress() const;
    bool isFinished() const;
    // The song's activations once the run finished; nothing before, after a cancel, or when it
    // failed.
    std::shared_ptr<const PitchActivations> activations() const;
    // Why a finished run gave nothing; empty while it runs, after a cancel, or when it worked.
    std::string failure() const;
    void cancel();
    // Until the work ends (for tests and tools).
    void wait();

  private:
    void run(PitchBackend& backend, const std::shared_ptr<const Song>& song);
    void finish(std::shared_ptr<const PitchActivations> activations, std::string failure);

    ModelProgress progress_;
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::shared_ptr<const PitchActivations> activations_;
    std::string failure_;
    std::unique_ptr<StartedWork> work_;  // last: dropped first, while the rest is still there
};

}  // namespace kavrel
