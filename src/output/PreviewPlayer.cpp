#include "PreviewPlayer.h"

#include <utility>

namespace kavrel {

PreviewPlayer::PreviewPlayer(MidiPort& port, std::vector<PreviewNote> notes, Wake wake,
                             std::function<void()> prepareThread)
    : port_(port),
      notes_(std::move(notes)),
      wake_(std::move(wake)),
      prepareThread_(std::move(prepareThread)),
      thread_([this] { run(); }) {}

PreviewPlayer::~PreviewPlayer() {
    abort();
    thread_.join();
}

void PreviewPlayer::stopAtNoteEnd() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
}

void PreviewPlayer::abort() {
    {
        std::lock_guard lock(mutex_);
        abortRequested_ = true;
    }
    changed_.notify_all();
}

std::vector<PlayerEvent> PreviewPlayer::takeEvents() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
}

bool PreviewPlayer::waitForEvents(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}

bool PreviewPlayer::waitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_until(lock, deadline, [this] { return abortRequested_; });
}

void PreviewPlayer::post(PlayerEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    changed_.notify_all();
    if (wake_) {
        wake_();
    }
}

void PreviewPlayer::run() {
    using std::chrono::milliseconds;
    if (prepareThread_) {
        prepareThread_();
    }
    // Counted from the moment the thread runs, so a slow thread start does not shorten the
    // first note.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < static_cast<int>(notes_.size()); ++i) {
        const PreviewNote& note = notes_[static_cast<std::size_t>(i)];
        const auto onset = start + milliseconds(note.onsetMs);
        if (!waitUntil(onset)) {
            break;
        }
        if (note.note) {
            port_.send(noteOn(*note.note));
        }
        post({PlayerEvent::Kind::NoteStarted, i});
        const bool ended = waitUntil(onset + milliseconds(note.durationMs));
        if (note.note) {
            port_.send(noteOff(*note.note));
        }
        post({PlayerEvent::Kind::NoteEnded, i});
        bool stop = !ended;
        {
            std::lock_guard lock(mutex_);
            stop = stop || stopRequested_ || abortRequested_;
        }
        if (stop) {
            break;
        }
    }
    post({PlayerEvent::Kind::Finished, 0});
}

}  // namespace kavrel
