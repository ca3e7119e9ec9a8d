/*
 * Adds rests to the melody and turns notes into rests and back. Both commands write the melody
 * first, then rebuild the bar roll from it and mark the change.
 */
#include "Rests.h"

#include <algorithm>

#include "BarRoll.h"
#include "PitchNames.h"
#include "TenBars.h"

namespace kavrel {

void insertRest(Workspace& ws, int after) {
    MelodyList& melody = ws.melody;
    // A melody of 159 still takes the new sixteenth and ends at 160.
    if (totalLength(melody) >= kTenBars) {
        ws.dialogs.showMessage(kBeyondTenBarsMessage);
        return;
    }
    // With 5 rows, 9 for `after` gives index 5, an append.
    const int at = std::clamp(after + 1, 1, melody.size());
    melody.insert(at, MelodyRow::enteredRest(1));
    ws.view.selectedRow = at;
    ws.view.scrollToRow = at;
    rebuildBarRoll(melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    ws.markChanged();
}

void toggleRest(Workspace& ws, int row) {
    MelodyRow changed = ws.melody.row(row);
    if (isRest(changed)) {
        setDefaultPitch(changed);
    } else {
        makeRest(changed);
    }
    ws.melody.setRow(row, std::move(changed));
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    ws.markChanged();
}

}  // namespace kavrel
