#pragma once

#include <cstdint>
#include <optional>

namespace kavrel {

// One JACK processing cycle as jack_get_cycle_times() describes it: when its first frame and
// the next cycle's first frame sound, in the server's microseconds, and its length in frames;
// with the moment its process callback runs.
struct JackCycle {
    std::uint64_t startUsecs = 0;
    std::uint64_t nextUsecs = 0;
    std::uint32_t frames = 0;
    std::uint64_t processUsecs = 0;
};

// The frame of `cycle` at which a message sent at `sentUsecs` sounds `latencyUsecs` after it
// was sent, to the nearest frame; nothing when that moment lies in a later cycle. A message
// that is already late goes at the cycle's start, and none goes before `earliestFrame` (where
// the message before it went), so that messages never overtake each other. A message whose
// moment has passed by the time the cycle is processed goes in it as a late one, even when the
// cycle's times say later: after the server stalled they lag behind its clock for a while.
std::optional<std::uint32_t> frameInCycle(std::uint64_t sentUsecs, std::uint64_t latencyUsecs,
                                          const JackCycle& cycle, std::uint32_t earliestFrame);

}  // namespace kavrel
