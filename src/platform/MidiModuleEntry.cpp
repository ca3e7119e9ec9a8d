// Built into the MIDI module only: what the program looks up once it has loaded it.
#include "MidiModuleEntry.h"

#include "PulseSoundOutput.h"
#include "SystemMidiOutput.h"
#include "ThreadPriority.h"

extern "C" {

__attribute__((visibility("default"))) kavrel::MidiOutput* kavrelMakeSystemMidiOutput(
    const char* soundFontPath, kavrel::SoundOutput* soundOutput) {
    return new kavrel::SystemMidiOutput(soundFontPath, soundOutput);
}

__attribute__((visibility("default"))) kavrel::SoundOutput* kavrelMakeSoundOutput() {
    return kavrel::makePulseSoundOutput().release();
}

__attribute__((visibility("default"))) void kavrelPreparePlayerThread() {
    kavrel::raiseToRealTimePriority();
}

}  // extern "C"

// The program finds them by these names; the types must match what it calls.
static_assert(std::is_same_v<decltype(&kavrelMakeSystemMidiOutput), kavrel::MakeSystemMidiOutput>);
static_assert(std::is_same_v<decltype(&kavrelPreparePlayerThread), kavrel::PreparePlayerThread>);
static_assert(std::is_same_v<decltype(&kavrelMakeSoundOutput), kavrel::MakeSoundOutput>);
