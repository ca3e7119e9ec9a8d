#pragma once

#include <functional>
#include <memory>

#include "MidiPort.h"
#include "PlayerClock.h"
#include "PreviewPlayer.h"

namespace kavrel {

// The preview or the test note that is sounding.
struct OutputRun {
    bool playsRows = false;  // a preview of the melody, not the test note
    PreviewSchedule schedule;
    int pageLength = 0;  // rows between two scrolls of the list
    int rowCounter = 0;  // rows played since the last scroll
    std::unique_ptr<PreviewPlayer> player;
};

// The MIDI output of the window and what is playing on it.
struct OutputState {
    MidiPort port;
    std::unique_ptr<OutputRun> run;
    // What the player times its notes by; tests put a clock of their own here.
    PlayerClock* clock = &steadyPlayerClock();
    // How the player tells the window thread that it has news (the window queues a call of
    // its progress handler); without it the news waits for the next handler.
    std::function<void()> wake;
    // Runs first on each player thread; the window asks for a real-time priority there.
    std::function<void()> prepareThread;
};

}  // namespace kavrel
