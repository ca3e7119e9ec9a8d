#pragma once

#include <chrono>
#include <cstdint>

namespace kavrel {

// A reading of the audio stream's clock: stream frame `frame` was being heard (it was leaving
// the sound server for the speakers, the output latency already taken off) at `heardAt`.
// Between readings the stream moves on at `sampleRate` frames a second.
struct AudioClockReading {
    using TimePoint = std::chrono::steady_clock::time_point;

    std::int64_t frame = 0;
    TimePoint heardAt{};
    int sampleRate = 0;

    // The stream frame being heard at `time`, with its fraction.
    double frameHeardAt(TimePoint time) const {
        const std::chrono::duration<double> since = time - heardAt;
        return static_cast<double>(frame) + since.count() * sampleRate;
    }
};

}  // namespace kavrel
