#include "PreviewPlayer.h"

#include <utility>

namespace kavrel {

PreviewPlayer::PreviewPlayer(MidiPort& port, PlayerClock& clock, std::vector<PreviewNote> notes,
                             Wake wake, std::function<void()> prepareThread)
    : port_(port),
      clock_(clock),
      notes_(std::move(notes)),
      wake_(std::move(wake)),
      prepareThread_(std::move(prepareThread)),
      thread_([this] { run(); }) {}

PreviewPlayer::~PreviewPlayer() {
    abort();
    thread_.join();
}

void PreviewPlayer::stopAtNoteEnd() {
    stopRequested_ = true;
}

void PreviewPlayer::abort() {
    abortRequested_ = true;
    clock_.wake();
}

std::vector<PlayerEvent> PreviewPlayer::takeEvents() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
}

bool PreviewPlayer::waitForEvents(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return eventsQueued_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}

void PreviewPlayer::post(PlayerEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    eventsQueued_.notify_all();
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
    const PlayerClock::TimePoint start = clock_.now();
    for (int i = 0; i < static_cast<int>(notes_.size()); ++i) {
        const PreviewNote& note = notes_[static_cast<std::size_t>(i)];
        const auto onset = start + milliseconds(note.onsetMs);
        if (!clock_.waitUntil(onset, abortRequested_)) {
            break;
        }
        if (note.note) {
            port_.send(noteOn(*note.note));
        }
        post({PlayerEvent::Kind::NoteStarted, i});
        const bool ended = clock_.waitUntil(onset + milliseconds(note.durationMs), abortRequested_);
        if (note.note) {
            port_.send(noteOff(*note.note));
        }
        post({PlayerEvent::Kind::NoteEnded, i});
        if (!ended || stopRequested_ || abortRequested_) {
            break;
        }
    }
    post({PlayerEvent::Kind::Finished, 0});
}

}  // namespace kavrel
