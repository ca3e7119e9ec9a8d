#pragma once

#include "../form/Workspace.h"
#include "KeyOutcome.h"

namespace kavrel {

// A character typed while the melody list has the focus on the Melody page: note entry
// (q Q w W e E r), the rest keys y and u, l, [, ], f, t, i and k.
void listKey(Workspace& ws, char16_t ch, KeyOutcome& outcome);

// Note entry: a note of `length` sixteenths after the last row, the list started afresh when
// it holds an unanalysed capture. Stop when no tempo is known to fill "分解能=".
void enterNote(Workspace& ws, int length, KeyOutcome& outcome);

// Copies the rows from the copy source up to the target's row over the rows from the target
// on, cut at the end of the list, then forgets both rows.
void copyBlock(Workspace& ws);

// Forgets the copy source and target rows, and the copy source shown in the status bar.
void forgetCopyRows(Workspace& ws);

}  // namespace kavrel
