#pragma once

#include "../form/Workspace.h"

namespace kavrel {

// The non-character keys after the Ctrl taps: → and ← change the selected note's length and
// Delete removes the selected row (Melody mode), F5 copies the pitch above, F7 and F8 move the
// pitch a semitone, F9 moves the focus between the melody list and the bar roll. Never
// consumes the key.
void listKeyDown(Workspace& ws, int virtualKey);

}  // namespace kavrel
