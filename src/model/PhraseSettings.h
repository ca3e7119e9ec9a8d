#pragma once

#include <array>
#include <optional>
#include <string>

#include "NoteValue.h"

namespace kavrel {

// The settings a phrase carries beside its melody: its name in the phrase list, its minimum
// note, the rest before its first note and how its notes are spelt.
struct PhraseSettings {
    std::string name;
    std::optional<NoteValue> minimumNote = NoteValue::Sixteenth;
    std::array<bool, 4> leadInBoxes{};  // "音符前休符": half, quarter, eighth, sixteenth
    int accidentals = 1;                // 0 "b優先", 1 "#優先", -1 none
};

// The rest before the first note in sixteenths, 0 to 15, from the four lead-in boxes
// (half 8, quarter 4, eighth 2, sixteenth 1).
int leadInRest(const PhraseSettings& phrase);

}  // namespace kavrel
