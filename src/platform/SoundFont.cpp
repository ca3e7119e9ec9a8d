#include "SoundFont.h"

#include <filesystem>
#include <system_error>

namespace kavrel {

std::string findGeneralMidiSoundFont() {
    static const char* const kCandidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
    for (const char* path : kCandidates) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {  // follows the alternatives link
            return path;
        }
    }
    return {};
}

}  // namespace kavrel
