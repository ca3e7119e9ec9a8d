#pragma once

#include <string>

namespace kavrel {

// The General MIDI soundfont Debian installed: default-GM.sf2, which the alternatives system
// points at the best one present, else TimGM6mb or FluidR3. Empty when there is none.
std::string findGeneralMidiSoundFont();

}  // namespace kavrel
