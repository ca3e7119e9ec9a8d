#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kavrel::testing {

// What Debian's midicsv, an independent reader, makes of a MIDI file: one line per event.
inline std::string midicsv(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("midicsv '" + path + "'").c_str(), "r"),
                                               pclose);
    std::string text;
    char buffer[512];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) {
        text += buffer;
    }
    return text;
}

}  // namespace kavrel::testing
