#pragma once

#include "../form/Workspace.h"

namespace kavrel {

// The rest key: a rest of a sixteenth after row `after` (the start row for 0), or after the
// last row when `after` is past it; the new rest becomes the selected row, so that → and ←
// give it its length at once. Refused beyond ten bars.
void insertRest(Workspace& ws, int after);

// The rest toggle: a note row becomes a rest of the same length, and a rest a note of the
// default pitch. Its tap, interval and length stay.
void toggleRest(Workspace& ws, int row);

}  // namespace kavrel
