#pragma once

#include <memory>

#include "SoundFont.h"
#include "SystemMidiOutput.h"
#include "SystemWindowServices.h"
#include "ThreadPriority.h"

namespace kavrel {

// The backends of the desktop the program runs on, made together: the MIDI output with the
// installed General MIDI soundfont and the window services. Nothing is opened yet. The entry
// point (and every tool that runs the window as the program does) hands them to the window.
struct SystemBackends {
    SystemMidiOutput midiOutput{findGeneralMidiSoundFont()};
    std::unique_ptr<WindowServices> windows = systemWindowServices();

    // Runs first on each player thread: a real-time priority where the system grants one.
    static void preparePlayerThread() { raiseToRealTimePriority(); }
};

}  // namespace kavrel
