#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "MidiPort.h"
#include "PlayerClock.h"
#include "PreviewSchedule.h"

namespace kavrel {

// What the player did, for the window thread to show.
struct PlayerEvent {
    enum class Kind { NoteStarted, NoteEnded, Finished };
    Kind kind;
    int index = 0;  // into the schedule's notes
};

// Sounds a schedule on its own thread. Every note on and note off is sent at its deadline
// counted from the start, so the time spent sending and reporting never adds up to drift,
// and the window thread stays free to repaint and take the stop command. A message that does
// not go out ends the run there.
class PreviewPlayer {
  public:
    // Called on the player thread after it queued events; must only hand them on.
    using Wake = std::function<void()>;
    // Asked on the player thread: whether what is sent now is heard yet.
    using Heard = std::function<bool()>;

    // The longest the first note waits for the output to be heard.
    static constexpr int kLongestWaitToBeHeardMs = 3000;

    // Starts at once. The port and the clock must stay until the player has finished.
    // `prepareThread` runs first on the player thread (e.g. to ask for a real-time priority).
    // With `heard`, the schedule counts from when the output is heard (a sound server may take
    // a second or two to wake its device), at most kLongestWaitToBeHeardMs later.
    PreviewPlayer(MidiPort& port, PlayerClock& clock, std::vector<PreviewNote> notes, Wake wake,
                  std::function<void()> prepareThread = {}, Heard heard = {});
    // Ends the sounding note at once and waits for the thread.
    ~PreviewPlayer();
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    // No further note starts; the sounding one ends at its time.
    void stopAtNoteEnd();
    // The sounding note ends now.
    void abort();

    // The events since the last call, oldest first.
    std::vector<PlayerEvent> takeEvents();
    // Waits until events are queued; false when the time ran out.
    bool waitForEvents(std::chrono::milliseconds timeout);
    // What failed when a message did not go out; complete once Finished was reported.
    std::optional<OutputError> failure();

  private:
    void run();
    // False when stopped or aborted while it waits: no note is sent then.
    bool waitUntilHeard();
    // False when the message did not go out (the failure is kept).
    bool send(const ShortMessage& message);
    void post(PlayerEvent event);

    MidiPort& port_;
    PlayerClock& clock_;
    const std::vector<PreviewNote> notes_;
    const Wake wake_;
    const std::function<void()> prepareThread_;
    const Heard heard_;

    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> abortRequested_{false};

    std::mutex mutex_;
    std::condition_variable eventsQueued_;
    std::vector<PlayerEvent> events_;
    std::optional<OutputError> failure_;

    std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace kavrel
