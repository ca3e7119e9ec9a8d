/*
 * Connects the song interface to the concrete decoder, stretching player and onset detector,
 * creating a new object on each successful call.
 */
#include "SystemSongBackend.h"

#include <utility>

#include "AubioOnsetDetection.h"
#include "SongDecoder.h"
#include "StretchedSongSource.h"

namespace kavrel {

std::unique_ptr<SongDecoding> SystemSongBackend::open(const std::string& path,
                                                      const SongLimits& limits) {
    return std::make_unique<SongDecoder>(path, limits);
}

std::unique_ptr<SongPlayback> SystemSongBackend::play(std::shared_ptr<const Song> song,
                                                      int streamRate, int maxBlockFrames) {
    // A missing song or a rate of zero or less gives a null player, so callers must test the
    // result.
    if (!song || streamRate <= 0) {
        return nullptr;
    }
    return std::make_unique<StretchedSongSource>(std::move(song), streamRate, maxBlockFrames);
}

std::shared_ptr<OnsetDetection> SystemSongBackend::onsetDetection() {
    return std::make_shared<AubioOnsetDetection>();
}

}  // namespace kavrel
