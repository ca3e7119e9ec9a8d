#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "song/Song.h"

namespace kavrel::testing {

// `ms` of near-silence at 44.1 kHz: each sample -1, 0 or +1 of 16 bits (a dither's noise),
// then `toneMs` of a 440 Hz tone at a third of full scale.
inline std::shared_ptr<Song> nearSilence(double ms, double toneMs = 0) {
    constexpr int kRate = 44100;
    const auto noise = static_cast<std::int64_t>(ms * kRate / 1000);
    const auto total = noise + static_cast<std::int64_t>(toneMs * kRate / 1000);
    auto song = std::make_shared<Song>(kRate, total, total);
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> bit(-1, 1);
    std::vector<float> stereo(static_cast<std::size_t>(total) * 2);
    for (std::int64_t f = 0; f < total; ++f) {
        const float value =
            f < noise ? static_cast<float>(bit(random)) / Song::kSampleScale
                      : static_cast<float>(0.33 * std::sin(2 * 3.14159265358979 * 440 *
                                                           static_cast<double>(f) / kRate));
        stereo[2 * static_cast<std::size_t>(f)] = value;
        stereo[2 * static_cast<std::size_t>(f) + 1] = value;
    }
    song->append(stereo.data(), total);
    song->finish();
    return song;
}

// Taps every `gapMs` from `firstMs` up to `lastMs`.
inline std::vector<double> evenTaps(double firstMs, double gapMs, double lastMs) {
    std::vector<double> taps;
    for (double at = firstMs; at <= lastMs; at += gapMs) {
        taps.push_back(at);
    }
    return taps;
}

}  // namespace kavrel::testing
