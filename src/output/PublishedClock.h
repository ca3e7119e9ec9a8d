#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "AudioClock.h"

namespace kavrel {

// The latest clock reading, written by the audio thread and read by any thread without a
// lock: a reader that meets a write in progress reads again.
class PublishedClock {
  public:
    void publish(const AudioClockReading& reading);
    // Forgets the reading (the stream stopped).
    void clear();
    std::optional<AudioClockReading> latest() const;

  private:
    std::atomic<std::uint64_t> version_{0};  // odd while a write is in progress
    std::atomic<std::int64_t> frame_{0};
    std::atomic<std::int64_t> heardAtTicks_{0};
    std::atomic<int> sampleRate_{0};  // 0: no reading
};

}  // namespace kavrel
