/*
 * Hears a whole song through the note model on a worker and keeps the outcome for callers that
 * poll. The constructor starts run(), and each return from it follows a call to finish(), which
 * stores the activations or the failure under the mutex the getters also take. Progress and the
 * cancel flag go through progress_ without that lock.
 */
#include "pitch/BackgroundPitches.h"

#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "pitch/NoteModel.h"
#include "pitch/PitchBackend.h"
#include "pitch/Resampler.h"
#include "pitch/SongModelInput.h"

namespace kavrel {

BackgroundPitches::BackgroundPitches(PitchBackend& backend, std::shared_ptr<const Song> song,
                                     WorkThreads& threads) {
    // The task owns a share of the song but only refers to this object and the backend, so both
    // must outlive it.
    work_ = threads.start([this, &backend, song = std::move(song)] {
        try {
            run(backend, song);
        } catch (const std::bad_alloc&) {  // a song too long for memory, say
            // Has to precede the std::exception handler, which would catch it too and report
            // what() instead.
            finish(nullptr, "曲の音高を聴き取るメモリーが足りません");
        } catch (const std::exception& error) {
            finish(nullptr, error.what());
        }
    });
}

BackgroundPitches::~BackgroundPitches() {
    // Cancelling first keeps the wait from lasting the whole song.
    cancel();
    wait();
}

void BackgroundPitches::run(PitchBackend& backend, const std::shared_ptr<const Song>& song) {
    if (!song) {
        finish(nullptr, "曲がありません");
        return;
    }
    const NoteModelLoad load = backend.noteModel();
    const std::shared_ptr<Resampler> resampler = backend.resampler();
    if (!load.model || !resampler) {
        // A model without a resampler can leave load.error empty, hence the general message.
        finish(nullptr, load.error.empty() ? "音の高さを聴き取る部品を読み込めません" : load.error);
        return;
    }
    if (progress_.cancelled.load()) {
        finish(nullptr, {});
        return;
    }
    SongModelAudio audio(*song, *resampler);
    NoteModelRun heard = activationsOf(*load.model, audio, &progress_);
    if (!heard.ok()) {
        finish(nullptr, progress_.cancelled.load() ? std::string() : std::move(heard.error));
        return;
    }
    finish(std::make_shared<const PitchActivations>(std::move(heard.activations)), {});
}

void BackgroundPitches::finish(std::shared_ptr<const PitchActivations> activations,
                               std::string failure) {
    std::lock_guard lock(mutex_);
    // A cancel arriving after the model is done but before this check still discards the result:
    // finished_ turns true with both values empty.
    if (!progress_.cancelled.load()) {
        activations_ = std::move(activations);
        failure_ = std::move(failure);
    }
    finished_ = true;
}

double BackgroundPitches::progress() const {
    return progress_.done.load();
}

bool BackgroundPitches::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::shared_ptr<const PitchActivations> BackgroundPitches::activations() const {
    std::lock_guard lock(mutex_);
    return activations_;
}

std::string BackgroundPitches::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void BackgroundPitches::cancel() {
    progress_.cancelled.store(true);
}

void BackgroundPitches::wait() {
    // A second call finds no work held and does nothing.
    work_.reset();
}

}  // namespace kavrel
