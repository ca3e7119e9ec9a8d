#pragma once

#include <memory>

#include "SoundFont.h"
#include "SystemMidiOutput.h"
#include "SystemWindowServices.h"
#include "ThreadPriority.h"

namespace kavrel {

// The backends of the desktop the program runs on, made together and linked in: the MIDI
// output with the installed General MIDI soundfont and the window services. Nothing is opened
// yet. The tools and tests that run the window with the system's backends hand them to it; the
// program itself loads the MIDI ones from their module on first use (src/app/main.cpp).
struct SystemBackends {
    SystemMidiOutput midiOutput{findGeneralMidiSoundFont()};
    std::unique_ptr<WindowServices> windows = systemWindowServices();

    // Runs first on each player thread: a real-time priority where the system grants one.
    static void preparePlayerThread() { raiseToRealTimePriority(); }
};

}  // namespace kavrel
