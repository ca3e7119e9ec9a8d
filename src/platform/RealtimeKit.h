#pragma once

#include <cstdint>
#include <optional>

#include "ThreadPriority.h"

namespace kavrel {

// RealtimeKit (rtkit-daemon) on the system bus, asked through libdbus. Each call makes a
// connection of its own, so nothing is opened before real-time scheduling is needed.
namespace realtimeKit {

// Its limits; nothing when the bus or the daemon cannot be reached.
std::optional<RealtimeKitLimits> limits();
// Asks it to make the thread `thread` (a kernel thread id, as gettid gives) real-time at
// `priority`: true when granted.
bool makeThreadRealtime(std::uint64_t thread, std::uint32_t priority);

}  // namespace realtimeKit

}  // namespace kavrel
