/*
 * Checks that a published clock reading can be fetched until it is cleared, and that a reader
 * racing a writer gets whole readings that do not go backwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "output/PublishedClock.h"

namespace kavrel::testing {
namespace {

TEST(PublishedClock, NothingBeforeAReadingAndAfterItWasCleared) {
    PublishedClock clock;
    EXPECT_FALSE(clock.latest());
    const AudioClockReading reading{4800, AudioClockReading::TimePoint(std::chrono::seconds(3)),
                                    48000};
    clock.publish(reading);
    ASSERT_TRUE(clock.latest());
    EXPECT_EQ(clock.latest()->frame, 4800);
    EXPECT_EQ(clock.latest()->heardAt, reading.heardAt);
    EXPECT_EQ(clock.latest()->sampleRate, 48000);
    clock.clear();
    EXPECT_FALSE(clock.latest());
}

// Every reading is written whole: frame n is always heard at n ms, never half of one
// reading with half of another.
TEST(PublishedClock, AReaderNeverSeesAReadingHalfWritten) {
    PublishedClock clock;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t n = 1; !done.load(); ++n) {
            // Time and rate both follow from the frame, so the reader can check each reading by
            // itself: frame 1000 goes with 1000 ms and rate 1.
            clock.publish({n, AudioClockReading::TimePoint(std::chrono::milliseconds(n)),
                           static_cast<int>(n % 1000) + 1});
        }
    });
    std::int64_t last = 0;
    for (int i = 0; i < 200'000; ++i) {
        const auto reading = clock.latest();
        // The reader may get here before the first reading is published.
        if (!reading) {
            continue;
        }
        ASSERT_EQ(reading->heardAt.time_since_epoch(), std::chrono::milliseconds(reading->frame));
        ASSERT_EQ(reading->sampleRate, static_cast<int>(reading->frame % 1000) + 1);
        // Equality is allowed, because the reader can fetch the same reading twice before the next
        // one is written.
        ASSERT_GE(reading->frame, last);
        last = reading->frame;
    }
    // The writer loops until it sees this flag, so it must be set before the join.
    done.store(true);
    writer.join();
}

}  // namespace
}  // namespace kavrel::testing
