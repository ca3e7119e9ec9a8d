#pragma once

#include <cstdint>

namespace kavrel {

// The outside sequencer's window from the last window search (0 = none), how many windows
// that search found, and whether its keys are being sent right now.
struct KeyTarget {
    uint64_t window = 0;
    int matchCount = 0;
    bool sending = false;
};

}  // namespace kavrel
