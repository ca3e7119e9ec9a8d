#pragma once

#include <cstdint>
#include <optional>

namespace kavrel {

// The stream frame in the block of `blockFrames` frames starting at `blockStart` where a
// message due at `dueFrame` (with its fraction) goes, to the nearest frame; nothing when it
// is due in a later block (the block's last half frame belongs to the next one). A message
// already late goes at the block's start, and none goes before `earliestFrame` (where the
// message before it went), so that messages never overtake each other. A due frame that is
// not a number counts as late.
std::optional<std::int64_t> frameInBlock(double dueFrame, std::int64_t blockStart,
                                         std::int64_t blockFrames, std::int64_t earliestFrame);

}  // namespace kavrel
