#pragma once

#include <memory>

#include "song/SongPlayback.h"

namespace kavrel {

// The song played through Rubber Band: the playback of the core with the real stretcher.
class StretchedSongSource : public SongPlayback {
  public:
    // The most frames the stretcher is given at once: a few blocks of a stream.
    static constexpr int kMaxProcessSize = 4096;

    StretchedSongSource(const std::shared_ptr<const Song>& song, int streamRate,
                        int maxBlockFrames);
};

}  // namespace kavrel
