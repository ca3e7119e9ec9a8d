#pragma once

#include "song/SongBackend.h"

namespace kavrel {

// Songs decoded by libsndfile and stretched by Rubber Band.
class SystemSongBackend : public SongBackend {
  public:
    std::unique_ptr<SongDecoding> open(const std::string& path, const SongLimits& limits) override;
    std::unique_ptr<SongPlayback> play(std::shared_ptr<const Song> song, int streamRate,
                                       int maxBlockFrames) override;
    std::shared_ptr<OnsetDetection> onsetDetection() override;
};

}  // namespace kavrel
