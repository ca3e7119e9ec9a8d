/*
 * Rounds a due time to a frame of the current block, or leaves it for a later one.
 */
#include "FramePlacement.h"

#include <algorithm>
#include <cmath>

namespace kavrel {

std::optional<std::int64_t> frameInBlock(double dueFrame, std::int64_t blockStart,
                                         std::int64_t blockFrames, std::int64_t earliestFrame) {
    const std::int64_t blockEnd = blockStart + blockFrames;
    if (blockFrames <= 0 || earliestFrame >= blockEnd) {
        return std::nullopt;
    }
    const std::int64_t lowest = std::max(blockStart, earliestFrame);
    // The comparison is negated because NaN compares false with everything and so lands here too.
    if (!(dueFrame >= static_cast<double>(blockStart))) {
        return lowest;  // late, or no moment at all
    }
    const double nearest = std::floor(dueFrame + 0.5);
    // In a block covering 0 to 511, 511.4 goes to 511, while 511.5 rounds to 512 and waits.
    if (nearest >= static_cast<double>(blockEnd)) {
        return std::nullopt;
    }
    return std::max(static_cast<std::int64_t>(nearest), lowest);
}

}  // namespace kavrel
