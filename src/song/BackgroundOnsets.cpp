/*
 * Runs one detection as background work that shares the progress object and the mutex-guarded
 * result with pollers, so the destructor sets the cancel flag before dropping the work handle.
 */
#include "song/BackgroundOnsets.h"

#include <utility>

#include "song/Song.h"

namespace kavrel {

BackgroundOnsets::BackgroundOnsets(std::shared_ptr<OnsetDetection> detection,
                                   std::shared_ptr<const Song> song, WorkThreads& threads) {
    work_ = threads.start([this, detection = std::move(detection), song = std::move(song)] {
        std::optional<OnsetCurve> found;
        if (detection && song) {
            found = detection->detect(*song, progress_);
        }
        std::lock_guard lock(mutex_);
        // A cancel seen here discards even a complete curve. The finished flag is set either way,
        // so finished without a curve also covers null input and a failed detection.
        if (!progress_.cancelled.load()) {
            curve_ = std::move(found);
        }
        finished_ = true;
    });
}

BackgroundOnsets::~BackgroundOnsets() {
    cancel();
    wait();
}

double BackgroundOnsets::progress() const {
    return progress_.done.load();
}

bool BackgroundOnsets::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::optional<OnsetCurve> BackgroundOnsets::curve() const {
    std::lock_guard lock(mutex_);
    return curve_;
}

void BackgroundOnsets::cancel() {
    progress_.cancelled.store(true);
}

void BackgroundOnsets::wait() {
    work_.reset();
}

}  // namespace kavrel
