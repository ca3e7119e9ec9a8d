#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kavrel {

// The melody taps of one pass of the song, in song time (ms at 100 % speed, in the order
// heard), and where the pass took the last of them: to B when the loop went back to A after
// them. A take covers the song from its first tap to its last, or to B.
struct Take {
    std::vector<std::uint32_t> taps;
    std::optional<std::uint32_t> ranToB;
    // Tapped on in the pass of the take before it, which a key ended: after the melody's end,
    // the melody goes on with it.
    bool goesOn = false;

    bool empty() const { return taps.empty(); }
    std::uint32_t start() const { return taps.front(); }
    std::uint32_t end() const { return ranToB.value_or(taps.back()); }
};

}  // namespace kavrel
