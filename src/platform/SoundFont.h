#pragma once

#include <string>
#include <vector>

namespace kavrel {

// Where Debian's soundfont packages put their files.
inline const std::vector<std::string> kSoundFontFolders = {
    "/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts"};

// The General MIDI soundfonts (.sf2, .sf3) in `folders`, each file once, sorted by path:
// "default-GM", the alternatives system's link to one of the others, is left out.
std::vector<std::string> installedSoundFonts(
    const std::vector<std::string>& folders = kSoundFontFolders);

// The soundfont the built-in synthesizer loads unless the user chose one: the small TimGM6mb
// when it is installed (pickSoundFont). Empty when there is none.
std::string findGeneralMidiSoundFont();

}  // namespace kavrel
