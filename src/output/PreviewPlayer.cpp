/*
 * Plays a list of timed notes on a thread of its own and reports progress through an event queue.
 * The thread waits on the clock for each note's onset and end, sends the messages to the port and
 * posts an event after each step; the owner collects the events with takeEvents. Two atomic flags
 * carry stop and abort to the thread, while the mutex covers the queue and the kept failure.
 * However a run ends, Finished is its last event.
 */
#include "PreviewPlayer.h"

#include <utility>

namespace kavrel {

PreviewPlayer::PreviewPlayer(MidiPort& port, PlayerClock& clock, std::vector<PreviewNote> notes,
                             Wake wake, std::function<void()> prepareThread, Heard heard)
    : port_(port),
      clock_(clock),
      notes_(std::move(notes)),
      wake_(std::move(wake)),
      prepareThread_(std::move(prepareThread)),
      heard_(std::move(heard)),
      thread_([this] { run(); }) {}

PreviewPlayer::~PreviewPlayer() {
    abort();
    thread_.join();
}

void PreviewPlayer::stopAtNoteEnd() {
    stopRequested_ = true;
}

void PreviewPlayer::abort() {
    // The flag goes up before the wake, so that a wait the wake interrupts finds it set.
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

std::optional<OutputError> PreviewPlayer::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool PreviewPlayer::send(const ShortMessage& message) {
    auto failed = port_.send(message);
    if (!failed) {
        return true;
    }
    std::lock_guard lock(mutex_);
    failure_ = std::move(failed);
    return false;
}

void PreviewPlayer::post(PlayerEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    eventsQueued_.notify_all();
    // Called with the mutex released, so a wake that calls takeEvents itself does not lock it
    // twice.
    if (wake_) {
        wake_();
    }
}

bool PreviewPlayer::waitUntilHeard() {
    using std::chrono::milliseconds;
    constexpr int kLookEveryMs = 2;
    if (!heard_) {
        return true;
    }
    const auto giveUp = clock_.now() + milliseconds(kLongestWaitToBeHeardMs);
    while (!heard_() && clock_.now() < giveUp) {
        // stopAtNoteEnd wakes nobody, so a stop is noticed at the next look, about 2 ms later.
        if (stopRequested_ ||
            !clock_.waitUntil(clock_.now() + milliseconds(kLookEveryMs), abortRequested_)) {
            return false;
        }
    }
    return true;
}

void PreviewPlayer::run() {
    using std::chrono::milliseconds;
    if (prepareThread_) {
        prepareThread_();
    }
    if (!waitUntilHeard()) {
        post({PlayerEvent::Kind::Finished, 0});
        return;
    }
    // Counted from the moment the thread runs (and the output is heard), so a slow thread
    // start does not shorten the first note, nor a waking device swallow it.
    const PlayerClock::TimePoint start = clock_.now();
    for (int i = 0; i < static_cast<int>(notes_.size()); ++i) {
        const PreviewNote& note = notes_[static_cast<std::size_t>(i)];
        const auto onset = start + milliseconds(note.onsetMs);
        if (!clock_.waitUntil(onset, abortRequested_)) {
            break;
        }
        if (note.note && !send(noteOn(*note.note))) {
            break;
        }
        post({PlayerEvent::Kind::NoteStarted, i});
        const bool ended = clock_.waitUntil(onset + milliseconds(note.durationMs), abortRequested_);
        // The note off goes out after an abort too, or the note would keep sounding; a rest sends
        // nothing and counts as silenced.
        const bool silenced = !note.note || send(noteOff(*note.note));
        post({PlayerEvent::Kind::NoteEnded, i});
        if (!ended || !silenced || stopRequested_ || abortRequested_) {
            break;
        }
    }
    post({PlayerEvent::Kind::Finished, 0});
}

}  // namespace kavrel
