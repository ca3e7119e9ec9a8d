#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace kavrel::bench {

// A stereo MP3 of chords that change every half second, sounding from its first frame, written
// a second at a time so that the bench itself never holds the whole song.
inline void writeChordSong(const std::string& path, int seconds, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        std::exit(1);
    }
    // 160 kbit/s or so, constant: a common MP3 rather than libsndfile's lean default.
    int mode = SF_BITRATE_MODE_CONSTANT;
    double level = 0.5;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof(mode));
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof(level));
    std::vector<float> second(static_cast<std::size_t>(rate) * 2);
    const double roots[] = {220.0, 246.9, 261.6, 293.7, 329.6, 349.2, 392.0};
    for (int s = 0; s < seconds; ++s) {
        for (int f = 0; f < rate; ++f) {
            const double t = s + static_cast<double>(f) / rate;
            const double root = roots[static_cast<int>(t * 2) % 7];
            const double v = 0.2 * (std::sin(2 * std::numbers::pi * root * t) +
                                    std::sin(2 * std::numbers::pi * root * 1.25 * t) +
                                    std::sin(2 * std::numbers::pi * root * 1.5 * t));
            second[static_cast<std::size_t>(f) * 2] = static_cast<float>(v);
            second[static_cast<std::size_t>(f) * 2 + 1] = static_cast<float>(v * 0.8);
        }
        sf_writef_float(file, second.data(), rate);
    }
    sf_close(file);
}

}  // namespace kavrel::bench
