/*
 * Chooses from a list of full paths by exact match first and by bare file name second, and trims a
 * path to a display title; both rest on one helper that cuts at the last slash.
 */
#include "SoundFontChoice.h"

#include <algorithm>

namespace kavrel {

namespace {

std::string fileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string pickSoundFont(const std::vector<std::string>& installed, const std::string& chosen) {
    if (std::find(installed.begin(), installed.end(), chosen) != installed.end()) {
        return chosen;
    }
    const auto small = std::find_if(installed.begin(), installed.end(), [](const std::string& p) {
        return fileName(p) == kSmallSoundFontName;
    });
    if (small != installed.end()) {
        return *small;
    }
    return installed.empty() ? std::string() : installed.front();
}

std::string soundFontTitle(const std::string& path) {
    const std::string name = fileName(path);
    const std::size_t dot = name.find_last_of('.');
    // A leading dot does not count as an extension, so ".sf2" stays whole instead of giving an
    // empty title, while "a.b.sf2" becomes "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace kavrel
