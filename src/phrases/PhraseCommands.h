#pragma once

#include "../form/Workspace.h"

namespace kavrel {

// "新規(&N)": stores the melody as a new phrase at the end of the book and selects it;
// refused when a phrase of the same name exists.
void storePhraseAsNew(Workspace& ws);

// "上書(&O)": stores the melody over the selected phrase, keeping the selection; with no
// phrase selected, as a new phrase without the same-name check.
void storePhraseOverSelected(Workspace& ws);

// "フレーズ呼び出し": replaces the melody and the per-phrase settings by the selected phrase,
// after asking when the melody was changed, and switches to Melody mode.
void recallPhrase(Workspace& ws);

// "↑" and "↓": move the selected phrase one place, the selection moving with it.
void movePhraseUp(Workspace& ws);
void movePhraseDown(Workspace& ws);

// "最後を削除": removes the last phrase after asking, whichever phrase is selected.
void deleteLastPhrase(Workspace& ws);

}  // namespace kavrel
