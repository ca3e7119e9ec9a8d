/*
 * Speed, volume and loop ends are brought into range before they are stored; the loop goes through
 * a sequence count, so that loop() retries rather than return a mix of two writes.
 */
#include "song/SongTransport.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

int SongTransport::steppedSpeed(int percent) {
    const int clamped = std::clamp(percent, kSlowestPercent, kFastestPercent);
    // Adding half a step makes the division round to nearest: 72 gives 74 / 5 * 5 = 70, 73 gives
    // 75.
    return (clamped + kPercentStep / 2) / kPercentStep * kPercentStep;
}

int SongTransport::setSpeedPercent(int percent) {
    const int stepped = steppedSpeed(percent);
    speedPercent_.store(stepped, std::memory_order_relaxed);
    return stepped;
}

void SongTransport::setVolume(float volume) {
    // A NaN would pass through the clamp, so anything not finite becomes 0.
    volume_.store(std::isfinite(volume) ? std::clamp(volume, 0.0F, 1.0F) : 0.0F,
                  std::memory_order_relaxed);
}

void SongTransport::setLoop(std::int64_t a, std::int64_t b, bool on) {
    // A single writer: the window. The count is odd while the three change.
    const std::uint32_t sequence = loopSequence_.load(std::memory_order_relaxed);
    loopSequence_.store(sequence + 1, std::memory_order_relaxed);
    // A reader that sees a value stored below must also find the count changed when it checks
    // again.
    std::atomic_thread_fence(std::memory_order_release);
    loopStart_.store(std::max<std::int64_t>(std::min(a, b), 0), std::memory_order_relaxed);
    loopEnd_.store(std::max<std::int64_t>(std::max(a, b), 0), std::memory_order_relaxed);
    loopOn_.store(on, std::memory_order_relaxed);
    loopSequence_.store(sequence + 2, std::memory_order_release);
}

void SongTransport::setLoopOn(bool on) {
    // Reads, then writes back: only for the one writing thread.
    const Loop current = loop();
    setLoop(current.start, current.end, on);
}

SongTransport::Loop SongTransport::loop() const {
    // The window writes three values in a moment; a reader that overlaps it reads again.
    for (;;) {
        const std::uint32_t before = loopSequence_.load(std::memory_order_acquire);
        Loop result{loopStart_.load(std::memory_order_relaxed),
                    loopEnd_.load(std::memory_order_relaxed),
                    loopOn_.load(std::memory_order_relaxed)};
        // Keeps the three loads above ahead of the second look at the count.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before % 2 == 0 && loopSequence_.load(std::memory_order_relaxed) == before) {
            return result;
        }
    }
}

}  // namespace kavrel
