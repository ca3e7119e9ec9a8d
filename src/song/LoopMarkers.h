#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kavrel {

// A loop kept for a song: its name and its A and B in song frames.
struct LoopMarker {
    std::string name;
    std::int64_t a = 0;
    std::int64_t b = 0;
    bool operator==(const LoopMarker&) const = default;
};

// The loops of one song, numbered 1 to 9 by the keys that choose them (index 0 is loop 1).
inline constexpr int kLoopMarkerCount = 9;
using LoopMarkers = std::array<std::optional<LoopMarker>, kLoopMarkerCount>;

// As kept in the settings file: one line per loop, "number<TAB>A<TAB>B<TAB>name".
std::string loopMarkersText(const LoopMarkers& markers);
// Lines that do not read as a loop (edited by hand, cut short) are left out.
LoopMarkers parseLoopMarkers(const std::string& text);

// A name as a loop keeps it: tabs and line breaks would break its line, so they become
// spaces; at most kLoopNameLength characters' worth of bytes, cut between characters.
inline constexpr std::size_t kLoopNameLength = 40;
std::string loopName(const std::string& typed);

// The number (1 to 9) of the first free loop; nothing when all nine are kept.
std::optional<int> freeLoopNumber(const LoopMarkers& markers);

}  // namespace kavrel
