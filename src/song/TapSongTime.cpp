#include "song/TapSongTime.h"

#include <cmath>

namespace kavrel {

std::chrono::steady_clock::time_point steadyTimeOfServerMs(
    std::uint32_t serverMs, std::chrono::steady_clock::time_point now) {
    const auto nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The difference of the low 32 bits is right across a wrap; as a signed number it also
    // takes an event stamped a little after `now` (a stamp rounded up) the right way.
    const auto age = static_cast<std::int32_t>(static_cast<std::uint32_t>(nowMs) - serverMs);
    return std::chrono::steady_clock::time_point{std::chrono::milliseconds(nowMs - age)};
}

std::optional<PlaybackMap::Heard> songFrameHeardAt(std::chrono::steady_clock::time_point time,
                                                   const AudioClockReading& clock,
                                                   const PlaybackMap& map) {
    if (clock.sampleRate <= 0) {
        return std::nullopt;
    }
    const double streamFrame = clock.frameHeardAt(time);
    if (streamFrame < 0) {
        return std::nullopt;  // before the stream's first frame was heard
    }
    // A stream frame is a fiftieth of a ms: its fraction need not be followed into the map,
    // where the frame after may already be a loop's jump.
    return map.heardAt(static_cast<std::int64_t>(std::llround(streamFrame)));
}

std::optional<TapInSong> songTimeOfTap(std::uint32_t serverMs,
                                       std::chrono::steady_clock::time_point now,
                                       const TapSongClock& songClock) {
    if (songClock.map == nullptr || songClock.songRate <= 0) {
        return std::nullopt;
    }
    const std::optional<PlaybackMap::Heard> heard =
        songFrameHeardAt(steadyTimeOfServerMs(serverMs, now), songClock.clock, *songClock.map);
    if (!heard) {
        return std::nullopt;
    }
    return TapInSong{heard->songFrame * 1000.0 / songClock.songRate, heard->pass};
}

}  // namespace kavrel
