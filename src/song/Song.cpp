/*
 * Stores decoded audio as 16-bit stereo in fixed-size blocks and gives it back as floats or as
 * stored samples. Appending fills part of a block, passes the same samples to the waveform
 * overview and only then publishes the new frame count. Readers load that count first and touch
 * only frames below it, which is what lets them run beside the decoder without a lock.
 */
#include "song/Song.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kavrel {
namespace {

// Rounds up: 65537 frames need two blocks, and zero or fewer need none.
std::int64_t blocksFor(std::int64_t frames) {
    return (std::max<std::int64_t>(frames, 0) + Song::kFramesPerBlock - 1) / Song::kFramesPerBlock;
}

// A float file may hold NaN, which no clamp brings into range: it is silence.
std::int16_t toSample(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    const float scaled = std::nearbyint(value * Song::kSampleScale);
    // Clamped before the cast, because converting an out-of-range float is undefined: 1.0 scales
    // to 32768 and is stored as 32767, while -1.0 fits exactly.
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0F, 32767.0F));
}

}  // namespace

Song::Song(int sampleRate, std::int64_t expectedFrames, std::int64_t maxFrames)
    : sampleRate_(sampleRate),
      expectedFrames_(std::clamp<std::int64_t>(expectedFrames, 0, maxFrames)),
      maxFrames_(maxFrames),
      blocks_(std::make_unique<std::unique_ptr<std::int16_t[]>[]>(
          static_cast<std::size_t>(blocksFor(maxFrames)))),
      overview_(maxFrames) {}

std::int64_t Song::totalFrames() const {
    // While decoding runs, the larger count wins, so a header that gave 0 or too little cannot put
    // the total below what is already there.
    return isComplete() ? decodedFrames() : std::max(expectedFrames_, decodedFrames());
}

std::int64_t Song::append(const float* stereo, std::int64_t frames) {
    // Relaxed is enough, since only the appending thread stores this counter.
    std::int64_t at = decoded_.load(std::memory_order_relaxed);
    const std::int64_t taken = std::clamp<std::int64_t>(frames, 0, maxFrames_ - at);
    std::int64_t done = 0;
    while (done < taken) {
        const std::int64_t block = at / kFramesPerBlock;
        const std::int64_t offset = at % kFramesPerBlock;
        auto& storage = blocks_[static_cast<std::size_t>(block)];
        if (!storage) {
            // A failed allocation ends in a short count instead of an exception; runs stored
            // before it stay published.
            storage.reset(new (std::nothrow) std::int16_t[kFramesPerBlock * kChannels]);
            if (!storage) {
                break;
            }
        }
        // Stops at the block's edge: at offset 65000 with 1000 frames left, this run takes 536 and
        // the next pass puts 464 into the following block.
        const std::int64_t run = std::min(taken - done, kFramesPerBlock - offset);
        std::int16_t* target = storage.get() + offset * kChannels;
        for (std::int64_t i = 0; i < run * kChannels; ++i) {
            target[i] = toSample(stereo[done * kChannels + i]);
        }
        overview_.add(target, run);
        done += run;
        at += run;
        decoded_.store(at, std::memory_order_release);
    }
    return done;
}

void Song::finish() {
    overview_.finish();
    // Set after the last count, so a reader that sees true and then loads the count gets the final
    // one.
    complete_.store(true, std::memory_order_release);
}

void Song::read(std::int64_t first, int frames, float* stereo) const {
    const std::int64_t available = decodedFrames();
    for (int f = 0; f < frames; ++f) {
        const std::int64_t frame = first + f;
        float* target = stereo + static_cast<std::ptrdiff_t>(f) * kChannels;
        if (frame < 0 || frame >= available) {
            target[0] = target[1] = 0.0F;
            continue;
        }
        const std::int16_t* source =
            blocks_[static_cast<std::size_t>(frame / kFramesPerBlock)].get() +
            (frame % kFramesPerBlock) * kChannels;
        target[0] = static_cast<float>(source[0]) / kSampleScale;
        target[1] = static_cast<float>(source[1]) / kSampleScale;
    }
}

std::int16_t Song::sample(std::int64_t frame, int channel) const {
    if (frame < 0 || frame >= decodedFrames() || channel < 0 || channel >= kChannels) {
        return 0;
    }
    return blocks_[static_cast<std::size_t>(frame / kFramesPerBlock)]
        .get()[(frame % kFramesPerBlock) * kChannels + channel];
}

}  // namespace kavrel
