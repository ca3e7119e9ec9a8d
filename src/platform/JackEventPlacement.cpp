#include "JackEventPlacement.h"

#include <algorithm>

namespace kavrel {

std::optional<std::uint32_t> frameInCycle(std::uint64_t sentUsecs, std::uint64_t latencyUsecs,
                                          const JackCycle& cycle, std::uint32_t earliestFrame) {
    if (cycle.frames == 0 || earliestFrame >= cycle.frames) {
        return std::nullopt;
    }
    if (cycle.nextUsecs <= cycle.startUsecs) {
        return earliestFrame;  // a cycle without a length places by order alone
    }
    const std::uint64_t due = sentUsecs + latencyUsecs;
    if (due <= cycle.startUsecs) {
        return earliestFrame;  // late
    }
    if (due < cycle.nextUsecs) {
        // Rounded to the nearest frame; the cycle's last half frame belongs to the next cycle.
        const std::uint64_t span = cycle.nextUsecs - cycle.startUsecs;
        const std::uint64_t frame =
            (2 * (due - cycle.startUsecs) * cycle.frames + span) / (2 * span);
        if (frame < cycle.frames) {
            return std::max(static_cast<std::uint32_t>(frame), earliestFrame);
        }
    }
    if (due <= cycle.processUsecs) {
        return earliestFrame;  // late by the server's clock, though not by the cycle's times
    }
    return std::nullopt;
}

}  // namespace kavrel
