#include "JackEventPlacement.h"

#include "output/FramePlacement.h"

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
    const double sinceStart =
        static_cast<double>(static_cast<std::int64_t>(due - cycle.startUsecs));
    const double dueFrame =
        sinceStart * cycle.frames / static_cast<double>(cycle.nextUsecs - cycle.startUsecs);
    if (const auto frame = frameInBlock(dueFrame, 0, cycle.frames, earliestFrame)) {
        return static_cast<std::uint32_t>(*frame);
    }
    if (due <= cycle.processUsecs) {
        return earliestFrame;  // late by the server's clock, though not by the cycle's times
    }
    return std::nullopt;
}

}  // namespace kavrel
