#pragma once

#include <cstdint>
#include <optional>

#include "../model/Workspace.h"

namespace kavrel {

// Milliseconds per sixteenth for the shortest tapped interval, given the minimum note and
// the minimum resolution (item indexes of their boxes). Nothing for a combination that has no
// defined unit.
std::optional<uint32_t> sixteenthLength(uint32_t minimumInterval, int minimumNote,
                                        int minimumResolution);

// The analysis proper: fills "min=", "分解能=", each note row's correction and length, and the
// pitch C4 where a row has none. Returns the minimum interval (0 when there were no note rows
// or the shortest interval was 0), or nothing when it refused: the unit would be undefined
// or 0 ms, which would make every length nonsense.
std::optional<uint32_t> analyseNotes(Workspace& ws);

// Removes rows from the end until the total (given, above 160) is at most 160; the first note
// row always stays.
void cutToTenBars(MelodyList& melody, int total);

// "解析": asks before overwriting edited lengths, analyses, redraws the bar roll, gives the list
// the focus and cuts the melody to ten bars.
void analyseCommand(Workspace& ws);

}  // namespace kavrel
