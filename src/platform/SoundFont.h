#pragma once

#include <string>
#include <vector>

namespace kavrel {

// Where Debian's soundfont packages put their files, and the user's own soundfonts folder
// ($XDG_DATA_HOME/soundfonts, else ~/.local/share/soundfonts).
std::vector<std::string> soundFontFolders();

// The General MIDI soundfonts (.sf2, .sf3) in `folders`, each file once, sorted by path:
// "default-GM", the alternatives system's link to one of the others, is left out.
std::vector<std::string> installedSoundFonts(const std::vector<std::string>& folders);
std::vector<std::string> installedSoundFonts();

// The soundfont the built-in synthesizer loads unless the user chose one: the small TimGM6mb
// when it is installed (pickSoundFont). Empty when there is none.
std::string findGeneralMidiSoundFont();

}  // namespace kavrel
