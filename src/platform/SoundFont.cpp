/*
 * Looks for soundfont files in the system's folders and the user's own, and picks one as the
 * default. The folder list feeds a scan that passes over what it cannot read, so a missing folder
 * yields no entries rather than an exception. The sorted result then goes to pickSoundFont.
 */
#include "SoundFont.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "output/SoundFontChoice.h"

namespace kavrel {

std::vector<std::string> soundFontFolders() {
    std::vector<std::string> folders = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3",
                                        "/usr/share/soundfonts"};
    const char* data = std::getenv("XDG_DATA_HOME");  // NOLINT(concurrency-mt-unsafe)
    const char* home = std::getenv("HOME");           // NOLINT(concurrency-mt-unsafe)
    // An empty variable counts as unset. A set XDG_DATA_HOME replaces the folder under HOME; the
    // two are not both searched.
    if (data && *data) {
        folders.push_back(std::string(data) + "/soundfonts");
    } else if (home && *home) {
        folders.push_back(std::string(home) + "/.local/share/soundfonts");
    }
    return folders;
}

std::vector<std::string> installedSoundFonts() {
    return installedSoundFonts(soundFontFolders());
}

std::vector<std::string> installedSoundFonts(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::vector<fs::path> seen;  // what each file found really is, for links to one found
    for (const std::string& folder : folders) {
        std::error_code error;
        // The error_code forms do not throw: a folder that cannot be opened or read further ends
        // this loop, and the next folder is tried.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const fs::path& path = it->path();
            const std::string extension = path.extension().string();
            if ((extension != ".sf2" && extension != ".sf3") ||
                path.stem().string().starts_with("default-GM")) {
                continue;
            }
            std::error_code fileError;
            if (!fs::is_regular_file(path, fileError)) {  // follows links
                continue;
            }
            const fs::path real = fs::canonical(path, fileError);
            // Two links to one file have the same canonical path, so the second is skipped. The
            // list keeps the path as found, not the resolved one.
            if (fileError || std::find(seen.begin(), seen.end(), real) != seen.end()) {
                continue;
            }
            seen.push_back(real);
            found.push_back(path.string());
        }
    }
    // Directory iteration has no set order; sorting makes the list repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

std::string findGeneralMidiSoundFont() {
    return pickSoundFont(installedSoundFonts(), {});
}

}  // namespace kavrel
