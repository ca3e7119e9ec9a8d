/*
 * Folds stereo samples into blocks of kFramesPerPeak frames and keeps the extremes of each block,
 * up to a capacity fixed at construction. add() widens the open block and closePeak() stores it
 * before raising published_ with release order; peak() and range() read only below that count, so
 * readers need no lock. finish() closes a partial last block.
 */
#include "song/WaveformOverview.h"

#include <algorithm>

namespace kavrel {

WaveformOverview::WaveformOverview(std::int64_t maxFrames)
    : capacity_((std::max<std::int64_t>(maxFrames, 0) + kFramesPerPeak - 1) / kFramesPerPeak),
      peaks_(std::make_unique<Peak[]>(static_cast<std::size_t>(capacity_))) {}

WaveformOverview::Peak WaveformOverview::peak(std::int64_t index) const {
    if (index < 0 || index >= peakCount()) {
        return {};
    }
    return peaks_[static_cast<std::size_t>(index)];
}

WaveformOverview::Peak WaveformOverview::range(std::int64_t first, std::int64_t frames) const {
    const std::int64_t begin = std::max<std::int64_t>(first, 0) / kFramesPerPeak;
    // Blocks partly inside the range count whole: first 300 with 300 frames gives begin 1 and end
    // (600 + 255) / 256 = 3, so peaks 1 and 2 are merged.
    const std::int64_t end =
        std::min(peakCount(), (first + frames + kFramesPerPeak - 1) / kFramesPerPeak);
    Peak result;
    for (std::int64_t i = begin; i < end; ++i) {
        const Peak p = peaks_[static_cast<std::size_t>(i)];
        result.low = std::min(result.low, p.low);
        result.high = std::max(result.high, p.high);
    }
    return result;
}

void WaveformOverview::add(const std::int16_t* stereo, std::int64_t frames) {
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
            const std::int16_t s = stereo[f * 2 + c];
            open_.low = std::min(open_.low, s);
            open_.high = std::max(open_.high, s);
        }
        if (++framesInOpenPeak_ == kFramesPerPeak) {
            closePeak();
        }
    }
}

void WaveformOverview::finish() {
    if (framesInOpenPeak_ > 0) {
        closePeak();
    }
}

void WaveformOverview::closePeak() {
    const std::int64_t index = published_.load(std::memory_order_relaxed);
    if (index < capacity_) {
        peaks_[static_cast<std::size_t>(index)] = open_;
        // Negated as int, since -(-32768) is 32768, one more than 16 bits hold.
        const int magnitude = std::max(-static_cast<int>(open_.low), static_cast<int>(open_.high));
        if (magnitude > loudest_.load(std::memory_order_relaxed)) {
            loudest_.store(magnitude, std::memory_order_release);
        }
        published_.store(index + 1, std::memory_order_release);
    }
    open_ = {};
    framesInOpenPeak_ = 0;
}

}  // namespace kavrel
