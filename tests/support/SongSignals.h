#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/ShortMessage.h"
#include "platform/FluidSynthEngine.h"
#include "platform/SoundFont.h"

namespace kavrel::testing {

// Interleaved samples of `channels` channels.
struct Signal {
    int rate = 44100;
    int channels = 2;
    std::vector<float> samples;

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
    float at(std::int64_t frame, int channel) const {
        return samples[static_cast<std::size_t>(frame * channels + channel)];
    }
};

// A file for `signal`'s rate and channels in `format` (SF_FORMAT_WAV | SF_FORMAT_PCM_16, …).
inline SNDFILE* openSongFileForWriting(const std::string& path, const Signal& signal, int format) {
    SF_INFO info{};
    info.samplerate = signal.rate;
    info.channels = signal.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    }
    return file;
}

// Saves `signal` through libsndfile in `format`.
inline void writeSongFile(const std::string& path, const Signal& signal, int format) {
    SNDFILE* file = openSongFileForWriting(path, signal, format);
    sf_writef_float(file, signal.samples.data(), signal.frames());
    sf_close(file);
}

// The signal as the 16-bit samples a lossless file keeps, to compare exactly.
inline std::vector<short> pcm16(const Signal& signal) {
    std::vector<short> result;
    for (const float v : signal.samples) {
        result.push_back(
            static_cast<short>(std::clamp(std::lround(v * 32768.0F), -32768L, 32767L)));
    }
    return result;
}

inline void writePcm16File(const std::string& path, const Signal& signal,
                           const std::vector<short>& samples, int format) {
    SNDFILE* file = openSongFileForWriting(path, signal, format);
    sf_writef_short(file, samples.data(), signal.frames());
    sf_close(file);
}

// A sine of `hz` on every channel at half scale, with 5 ms fades so that it starts and stops
// without a click.
inline Signal tone(double hz, double seconds, int rate = 44100, int channels = 2) {
    Signal s{rate, channels, {}};
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    const double fade = 0.005 * rate;
    for (std::int64_t f = 0; f < frames; ++f) {
        const double gain = std::min({1.0, f / fade, (frames - 1 - f) / fade});
        const auto v = static_cast<float>(
            0.5 * gain * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / rate));
        for (int c = 0; c < channels; ++c) {
            s.samples.push_back(v);
        }
    }
    return s;
}

// Silence with a 3 ms burst of 2 kHz at each of `at` (frames), stereo.
inline Signal clicks(const std::vector<std::int64_t>& at, std::int64_t frames, int rate = 44100) {
    Signal s{rate, 2, std::vector<float>(static_cast<std::size_t>(frames * 2), 0.0F)};
    const auto length = static_cast<std::int64_t>(0.003 * rate);
    for (const std::int64_t start : at) {
        for (std::int64_t f = 0; f < length && start + f < frames; ++f) {
            const double window = std::sin(std::numbers::pi * f / length);
            const auto v = static_cast<float>(0.8 * window *
                                              std::sin(2 * std::numbers::pi * 2000.0 * f / rate));
            s.samples[static_cast<std::size_t>((start + f) * 2)] = v;
            s.samples[static_cast<std::size_t>((start + f) * 2 + 1)] = v;
        }
    }
    return s;
}

// A tune on the built-in synthesizer: C D E F G A B C, 200 ms a note.
inline Signal melody(double leadInSeconds = 0.1) {
    FluidSynthEngine synth(findGeneralMidiSoundFont());
    if (synth.load()) {
        throw std::runtime_error("no soundfont");
    }
    constexpr int kRate = static_cast<int>(FluidSynthEngine::kSampleRate);
    const int noteFrames = kRate / 5;
    std::vector<float> left(static_cast<std::size_t>(kRate * leadInSeconds));
    std::vector<float> right(left.size());
    synth.render(left.data(), right.data(), static_cast<int>(left.size()));
    const int notes[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (const int note : notes) {
        synth.send(noteOn(static_cast<std::uint8_t>(note)));
        const std::size_t at = left.size();
        left.resize(at + noteFrames);
        right.resize(at + noteFrames);
        synth.render(&left[at], &right[at], noteFrames);
        synth.send(noteOff(static_cast<std::uint8_t>(note)));
    }
    const std::size_t at = left.size();
    left.resize(at + kRate / 2);
    right.resize(at + kRate / 2);
    synth.render(&left[at], &right[at], kRate / 2);
    Signal s{kRate, 2, {}};
    for (std::size_t f = 0; f < left.size(); ++f) {
        s.samples.push_back(left[f]);
        s.samples.push_back(right[f]);
    }
    return s;
}

// The frequency of a steady tone in one channel of interleaved stereo, from the rising zero
// crossings (placed between samples) over frames [first, first + frames).
inline double toneFrequency(const std::vector<float>& stereo, std::int64_t first,
                            std::int64_t frames, int rate) {
    double firstCrossing = -1;
    double lastCrossing = -1;
    int crossings = 0;
    for (std::int64_t f = first + 1; f < first + frames; ++f) {
        const float before = stereo[static_cast<std::size_t>((f - 1) * 2)];
        const float now = stereo[static_cast<std::size_t>(f * 2)];
        if (before < 0 && now >= 0) {
            const double at = static_cast<double>(f - 1) + before / (before - now);
            if (firstCrossing < 0) {
                firstCrossing = at;
            } else {
                ++crossings;
            }
            lastCrossing = at;
        }
    }
    return crossings > 0 ? crossings * rate / (lastCrossing - firstCrossing) : 0;
}

// Normalised correlation of channel 0 of `a` from `aFirst` against `b` from `bFirst`.
inline double correlation(const std::vector<float>& a, std::int64_t aFirst,
                          const std::vector<float>& b, std::int64_t bFirst, std::int64_t frames) {
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::int64_t f = 0; f < frames; ++f) {
        const double x = a[static_cast<std::size_t>((aFirst + f) * 2)];
        const double y = b[static_cast<std::size_t>((bFirst + f) * 2)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

inline double cents(double hz, double reference) {
    return 1200 * std::log2(hz / reference);
}

}  // namespace kavrel::testing
