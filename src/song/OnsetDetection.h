#pragma once

#include <atomic>
#include <optional>

#include "song/OnsetCurve.h"

namespace kavrel {

class Song;

// Shared between a detection and whoever waits for it: how far it got, and a request to stop.
struct OnsetProgress {
    std::atomic<double> done{0};  // 0..1
    std::atomic<bool> cancelled{false};
};

// Finds where notes start in a song: the platform reads the decoded song with its own library
// (aubio), in the song module.
class OnsetDetection {
  public:
    virtual ~OnsetDetection() = default;

    // The curve of the frames decoded so far of `song`, on the calling thread (it takes a
    // while: run it in the background); reports progress as it goes and gives nothing once
    // `progress.cancelled` is set.
    virtual std::optional<OnsetCurve> detect(const Song& song, OnsetProgress& progress) = 0;
};

}  // namespace kavrel
