#include "SongPitches.h"

#include <algorithm>

#include "../model/DecimalText.h"
#include "../song/Song.h"

namespace kavrel {

bool SongPitches::poll(const std::shared_ptr<const Song>& song) {
    if (song != song_) {
        // The run for the song before ends at its next window; waiting for it here would hold
        // the window, and the next run waits for it instead, as the two would share one model.
        if (running_) {
            running_->cancel();
            retiring_ = std::move(running_);
        }
        activations_.reset();
        song_ = song;
        started_ = false;
        cancelled_ = false;
    }
    if (retiring_ && retiring_->isFinished()) {
        retiring_.reset();
    }
    if (!retiring_ && !started_ && !failed_ && backend_ && song_ && song_->isComplete()) {
        running_ = std::make_unique<BackgroundPitches>(*backend_, song_, *threads_);
        started_ = true;
    }
    if (!running_ || !running_->isFinished()) {
        return false;
    }
    activations_ = running_->activations();
    const std::string failure = running_->failure();
    running_.reset();
    if (!activations_ && !failure.empty()) {
        failed_ = true;
        dialogs_.showMessage("曲の音高を聴き取れませんでした。音高の候補は出せません\n" + failure);
    }
    return activations_ != nullptr;
}

bool SongPitches::cancel() {
    if (!running_) {
        return false;
    }
    running_->cancel();
    retiring_ = std::move(running_);
    cancelled_ = true;
    return true;
}

std::string SongPitches::progressText() const {
    if (cancelled_) {
        return "音高の解析を中止しました";
    }
    if (!running_) {
        return {};
    }
    const int percent = std::clamp(static_cast<int>(running_->progress() * 100), 0, 100);
    return "音高を解析中… " + toText(percent) + "%";
}

}  // namespace kavrel
