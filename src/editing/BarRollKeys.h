#pragma once

#include "../form/Workspace.h"
#include "KeyOutcome.h"

namespace kavrel {

// A character typed while the bar roll has the focus on the Melody page: z x d i a l edit the
// note under the cursor, y puts a rest after it and u turns it into a rest or back. In the
// lead-in rest every character only shows "No Edit".
void barRollKey(Workspace& ws, char16_t ch, KeyOutcome& outcome);

}  // namespace kavrel
