/*
 * Shares a clock reading between threads by counting versions. A write makes the version odd,
 * stores the fields and makes it even again; latest repeats its reads until it sees the same even
 * version before and after them. The version is loaded and then stored, not incremented in one
 * step, so calls of publish and clear must not overlap.
 */
#include "PublishedClock.h"

namespace kavrel {

void PublishedClock::publish(const AudioClockReading& reading) {
    const std::uint64_t version = version_.load(std::memory_order_relaxed);
    version_.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    frame_.store(reading.frame, std::memory_order_relaxed);
    heardAtTicks_.store(reading.heardAt.time_since_epoch().count(), std::memory_order_relaxed);
    sampleRate_.store(reading.sampleRate, std::memory_order_relaxed);
    version_.store(version + 2, std::memory_order_release);
}

void PublishedClock::clear() {
    publish(AudioClockReading{});
}

std::optional<AudioClockReading> PublishedClock::latest() const {
    for (;;) {
        const std::uint64_t before = version_.load(std::memory_order_acquire);
        AudioClockReading reading;
        reading.frame = frame_.load(std::memory_order_relaxed);
        reading.heardAt = AudioClockReading::TimePoint(
            AudioClockReading::TimePoint::duration(heardAtTicks_.load(std::memory_order_relaxed)));
        reading.sampleRate = sampleRate_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A change from 4 to 6 during the reads means the fields may be mixed from two readings.
        if (before % 2 == 0 && version_.load(std::memory_order_relaxed) == before) {
            if (reading.sampleRate <= 0) {
                return std::nullopt;
            }
            return reading;
        }
    }
}

}  // namespace kavrel
