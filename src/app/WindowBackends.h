#pragma once

#include <functional>

namespace kavrel {

class MidiOutput;
class PitchBackend;
class SettingsStore;
class SongBackend;
class SoundOutput;
class UserDialogs;
class WindowServices;

// What the window works with beyond Qt: the program's entry point passes the system's
// backends, a test passes fakes. The window keeps references, so these outlive it.
struct WindowBackends {
    UserDialogs& dialogs;
    SettingsStore& settings;
    // The preview, the test note and the auditions, and the destinations the chooser offers.
    MidiOutput& midiOutput;
    // The desktop's windows, for the key sending.
    WindowServices& windows;
    // Runs first on each player thread; the program asks for a real-time priority there.
    std::function<void()> preparePlayerThread;
    // Where songs are decoded and played, and the one sound output the song shares with the
    // built-in synthesizer; without them no song can be opened.
    SongBackend* songs = nullptr;
    SoundOutput* sound = nullptr;
    // The note model that hears each song's pitches, for the suggested pitches; without it none
    // are suggested.
    PitchBackend* pitch = nullptr;
};

}  // namespace kavrel
