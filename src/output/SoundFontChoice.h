#pragma once

#include <string>
#include <vector>

namespace kavrel {

// The small General MIDI soundfont the built-in synthesizer loads unless the user chose
// another: FluidSynth keeps a soundfont's samples in memory whole, and FluidR3_GM (148 MB)
// would take the whole program past 150 MB with its first note.
inline constexpr const char* kSmallSoundFontName = "TimGM6mb.sf2";

// What the synthesizer loads among the soundfonts `installed` (full paths): `chosen` while it
// is installed, else the small one, else the first; empty when none is installed.
std::string pickSoundFont(const std::vector<std::string>& installed, const std::string& chosen);

// A soundfont as the chooser names it: its file name without folder and extension.
std::string soundFontTitle(const std::string& path);

}  // namespace kavrel
