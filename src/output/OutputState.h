#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MidiPort.h"
#include "PlayerClock.h"
#include "PortOpener.h"
#include "PreviewAccompaniment.h"
#include "PreviewPlayer.h"
#include "SoundOutput.h"

namespace kavrel {

enum class RunKind {
    Preview,   // the melody's rows
    TestNote,  // "midi test"
    Audition,  // one note whose pitch a key changed; any other command cuts it off
};

// What a command plays once the port is open.
struct OutputCommand {
    RunKind kind = RunKind::Preview;
    PreviewSchedule schedule;
    int pageLength = 0;             // rows between two scrolls of the list
    std::vector<int> startColumns;  // a preview's bar-roll column of each note's first step
};

// The command that is sounding.
struct OutputRun {
    OutputCommand command;
    int rowCounter = 0;  // rows played since the last scroll
    std::unique_ptr<PreviewPlayer> player;
};

// The port as the window thread knows it; the opener's thread does the opening and closing.
enum class PortStatus { Closed, Opening, Open };

// Where the opener's thread leaves the outcome of an open for the window thread.
struct OpenMailbox {
    std::mutex mutex;
    std::optional<PortOpened> outcome;
};

// The MIDI output of the window and what is playing on it.
struct OutputState {
    MidiPort port;
    bool playing = false;  // a preview plays the melody
    PortStatus portStatus = PortStatus::Closed;
    bool portInSoundOutput = false;  // what the open said
    // Since when the open port has sounded nothing, as the window's ticks last saw it.
    std::optional<std::chrono::steady_clock::time_point> quietSince;
    // The open in progress; an outcome arriving in a mailbox no longer held here is stale.
    std::shared_ptr<OpenMailbox> opening;
    // What the last open found listed, until the window's chooser has shown it.
    std::optional<std::vector<std::string>> listedDestinations;
    // The command that starts once the open in progress ends.
    std::optional<OutputCommand> waiting;
    std::unique_ptr<OutputRun> run;
    // The notes' loudness, as the channel volume in percent of the synthesizer's usual 100;
    // it goes out before the next command plays when it differs from what the port last had.
    int noteVolumePercent = 100;
    int sentNoteVolumePercent = 100;
    // The song heard with a preview, when one is loaded; it outlives the output.
    PreviewAccompaniment* accompaniment = nullptr;
    // The sound output the built-in synthesizer and the song play through; it outlives the
    // output. A preview heard through it waits for its stream to be heard.
    const SoundOutput* soundOutput = nullptr;
    // What the player times its notes by; tests put a clock of their own here.
    PlayerClock* clock = &steadyPlayerClock();
    // How the player and the opener tell the window thread that they have news (the window
    // queues a call of its progress handler); without it the news waits for the next handler.
    std::function<void()> wake;
    // Runs first on each player thread; the window asks for a real-time priority there.
    std::function<void()> prepareThread;
    // Opens and closes the port; the window puts a thread opener here. Last: its tasks end
    // before the port goes.
    std::unique_ptr<PortOpener> opener = std::make_unique<InlineOpener>();
};

}  // namespace kavrel
