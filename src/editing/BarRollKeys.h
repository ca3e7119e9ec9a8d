#pragma once

#include "../form/Workspace.h"
#include "KeyOutcome.h"

namespace kavrel {

// A character typed while the bar roll has the focus on the Melody page: z x d i a l edit the
// note under the cursor. In the lead-in rest every character only shows "No Edit".
void barRollKey(Workspace& ws, char16_t ch, KeyOutcome& outcome);

}  // namespace kavrel
