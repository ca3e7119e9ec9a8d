#pragma once

#include <cstdint>
#include <optional>

#include "../form/Workspace.h"
#include "Quantisation.h"

namespace kavrel {

// The analysis proper under `rule`: fills "min=", "分解能=", each note row's correction and
// length (a rest that has one keeps it), and the pitch C4 where a row has none. Returns the minimum
// interval (0 when there were no note rows or the shortest interval was 0), or nothing when it
// refused: the rule has no unit, which would make every length nonsense, or tempo taps broken by a
// jump of the song have a tap without an interval.
std::optional<uint32_t> analyseNotes(Workspace& ws, UnitRule rule);

// Removes rows from the end until the total (given, above 160) is at most 160; the first note
// row always stays.
void cutToTenBars(MelodyList& melody, int total);

// "解析" (shortest rule) and "テンポで解析" (tempo rule): asks before overwriting edited
// lengths, analyses, redraws the bar roll, gives the list the focus and cuts the melody to
// ten bars. The tempo rule without a tapped tempo only says so.
void analyseCommand(Workspace& ws, UnitRule rule);

}  // namespace kavrel
