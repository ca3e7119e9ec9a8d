#pragma once

namespace kavrel {

class MidiOutput;
class SoundOutput;

// The entry points of the MIDI module (libkavrel_midi.so), which holds the built-in
// synthesizer, the system's MIDI ports and the real-time priority with the libraries they
// need (FluidSynth, RtMidi, JACK, libdbus), so that the program starts without loading them.
extern "C" {
// The system's MIDI output with the soundfont at `soundFontPath` (empty: no built-in
// synthesizer), its synthesizer playing through `soundOutput`, which outlives it (null: one
// of its own); the caller owns it.
using MakeSystemMidiOutput = MidiOutput* (*)(const char* soundFontPath, SoundOutput* soundOutput);
// The program's sound output, which plays through the sound server; the caller owns it.
using MakeSoundOutput = SoundOutput* (*)();
// Raises the calling player thread to a real-time priority where the system grants one.
using PreparePlayerThread = void (*)();
}

inline constexpr char kMakeSystemMidiOutputSymbol[] = "kavrelMakeSystemMidiOutput";
inline constexpr char kPreparePlayerThreadSymbol[] = "kavrelPreparePlayerThread";
inline constexpr char kMakeSoundOutputSymbol[] = "kavrelMakeSoundOutput";

}  // namespace kavrel
