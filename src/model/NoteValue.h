#pragma once

#include <array>
#include <optional>
#include <string>

namespace kavrel {

// The note values the minimum note and the minimum resolution choose from. The phrase file and
// the boxes give them as item indexes in this order; -1 is no choice.
enum class NoteValue { Sixteenth, Eighth, Quarter, Half };

inline constexpr int kNoteValueCount = 4;

// The boxes' items, in item order.
inline const std::array<std::string, kNoteValueCount> kNoteValueItems = {"１６分音符", "８分音符",
                                                                         "４分音符", "２分音符"};

// The note value of item `item`; none for -1 and for a number out of range, which the boxes
// show as no selection.
constexpr std::optional<NoteValue> noteValueAt(int item) {
    if (item < 0 || item >= kNoteValueCount) {
        return std::nullopt;
    }
    return static_cast<NoteValue>(item);
}

// The item index of a note value, -1 for none.
constexpr int noteValueItem(std::optional<NoteValue> value) {
    return value ? static_cast<int>(*value) : -1;
}

}  // namespace kavrel
