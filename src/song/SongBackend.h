#pragma once

#include <memory>
#include <string>

#include "song/OnsetDetection.h"
#include "song/SongDecoding.h"
#include "song/SongPlayback.h"

namespace kavrel {

// Where songs come from and how they are played: the platform decodes files and stretches
// time with its libraries, loaded the first time a song is opened.
class SongBackend {
  public:
    virtual ~SongBackend() = default;

    // Starts decoding `path` in the background; never blocks, never fails to return one.
    virtual std::unique_ptr<SongDecoding> open(const std::string& path,
                                               const SongLimits& limits) = 0;
    // The song as a source for a stream at `streamRate` that asks for at most
    // `maxBlockFrames` frames a time; nothing when the backend cannot be had.
    virtual std::unique_ptr<SongPlayback> play(std::shared_ptr<const Song> song, int streamRate,
                                               int maxBlockFrames) = 0;
    // What finds where the notes of a song start; nothing when the backend cannot be had.
    virtual std::shared_ptr<OnsetDetection> onsetDetection() = 0;
};

}  // namespace kavrel
