#pragma once

#include "../form/Workspace.h"

namespace kavrel {

// Delete in the melody list: removes note row `row` (never the start row), a stray tap above
// all. The next row takes its interval and correction, so every later tap keeps its time. On
// an analysed melody its length goes to the note before it, so later notes keep their places
// in the bars; the first note has none before it, so its length goes to the note after it.
// Marks move up with their rows, a copy source or target from the row on is forgotten, the
// selection stays at the row's place and the bar roll is rebuilt (not for an unanalysed
// capture, which has no lengths to show). A count that is not a number throws before the
// list changes.
void removeNoteRow(Workspace& ws, int row);

}  // namespace kavrel
