/*
 * Mixes decaying sine clicks into interleaved stereo, on beats that another thread sets. start()
 * publishes anchor and period as one pair under a sequence count, and stop() publishes a zero
 * period. mixInto() takes one snapshot through beat() per block, so a change is heard from the
 * next block on. The click position carries over between calls, which lets a click span blocks.
 */
#include "song/BeatClicks.h"

#include <cmath>
#include <numbers>

namespace kavrel {

void BeatClicks::start(double anchorFrame, double periodFrames) {
    const std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    // The count goes up by a plain load and store, so only one thread may write at a time. The
    // fence ensures that a reader who sees a new value also sees the count changed.
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    anchor_.store(anchorFrame, std::memory_order_relaxed);
    period_.store(std::isfinite(periodFrames) && periodFrames > 0 ? periodFrames : 0,
                  std::memory_order_relaxed);
    sequence_.store(sequence + 2, std::memory_order_release);
}

void BeatClicks::stop() {
    start(0, 0);
}

BeatClicks::Beat BeatClicks::beat() const {
    for (;;) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        const Beat result{anchor_.load(std::memory_order_relaxed),
                          period_.load(std::memory_order_relaxed)};
        // Keeps both value reads ahead of the second look at the count: if it went from 4 to 5 or
        // 6 meanwhile, the pair may be mixed and is read again.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before % 2 == 0 && sequence_.load(std::memory_order_relaxed) == before) {
            return result;
        }
    }
}

void BeatClicks::mixInto(float* out, int frames, double songFrame, double songPerStream,
                         int streamRate) {
    const Beat b = beat();
    if (b.period <= 0 || streamRate <= 0) {
        clickFrame_ = -1;
        lastSongFrame_ = -1;
        return;
    }
    const int clickFrames = static_cast<int>(kClickSeconds * streamRate);
    const double decay = -5.0 / clickFrames;  // down by e^-5 at the click's end
    const double step = 2 * std::numbers::pi * kClickHz / streamRate;
    for (int f = 0; f < frames; ++f) {
        if (songPerStream > 0) {
            const double song = songFrame + f * songPerStream;
            const auto beatIndex =
                static_cast<std::int64_t>(std::floor((song - b.anchor) / b.period));
            const double sinceBeat = song - (b.anchor + static_cast<double>(beatIndex) * b.period);
            // Straight on from the last frame heard into the next beat, or a jump that lands
            // on a beat (A on a beat, a seek to one).
            const bool straightOn = lastSongFrame_ >= 0 && song > lastSongFrame_ &&
                                    song - lastSongFrame_ < b.period / 2;
            // With a period of 100 and a step of 1, going from 99.5 to 100.5 raises the index and
            // clicks. A jump to 250.4 stays silent, while one to 200.4 is within a step of its
            // beat and clicks.
            const bool crossed = straightOn ? beatIndex > lastBeat_ : sinceBeat < songPerStream;
            if (crossed) {
                clickFrame_ = 0;
            }
            lastBeat_ = beatIndex;
            lastSongFrame_ = song;
        }
        // Outside the test for a moving song, so a click already begun rings out when the song
        // stops.
        if (clickFrame_ >= 0) {
            const auto value = static_cast<float>(kLevel * std::exp(decay * clickFrame_) *
                                                  std::sin(step * clickFrame_));
            out[static_cast<std::ptrdiff_t>(f) * 2] += value;
            out[static_cast<std::ptrdiff_t>(f) * 2 + 1] += value;
            if (++clickFrame_ >= clickFrames) {
                clickFrame_ = -1;
            }
        }
    }
}

}  // namespace kavrel
