#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "output/AudioClock.h"
#include "song/PlaybackMap.h"

namespace kavrel {

// Where in the song a tap was heard: the tap's key event carries the X server's time, and the
// song is heard through the audio stream, whose clock and playback map say which song frame
// left the speakers when.
struct TapSongClock {
    AudioClockReading clock;
    const PlaybackMap* map = nullptr;
    int songRate = 0;
};

// The steady-clock time of an X server time (ms of CLOCK_MONOTONIC, wrapping at 32 bits; on
// Linux steady_clock is the same clock), taken as the nearest to `now` that agrees with it.
std::chrono::steady_clock::time_point steadyTimeOfServerMs(
    std::uint32_t serverMs, std::chrono::steady_clock::time_point now);

// The song frame heard at `time` and its pass; nothing before the stream was heard or where the
// map knows no song frame.
std::optional<PlaybackMap::Heard> songFrameHeardAt(std::chrono::steady_clock::time_point time,
                                                   const AudioClockReading& clock,
                                                   const PlaybackMap& map);

// A tap as the song heard it: the song time in ms at 100 % speed, and the pass of the song it
// was heard in (taps of one pass are apart by what was heard between them).
struct TapInSong {
    double ms = 0;
    std::uint32_t pass = 0;
};

// The song time heard when the key went down; nothing before the stream was heard, without a
// clock reading, or where the map knows no song frame.
std::optional<TapInSong> songTimeOfTap(std::uint32_t serverMs,
                                       std::chrono::steady_clock::time_point now,
                                       const TapSongClock& songClock);

}  // namespace kavrel
