#pragma once

#include "../model/MelodyList.h"
#include "../model/PhraseSettings.h"
#include "../model/Presentation.h"
#include "../model/UserDialogs.h"

namespace kavrel {

// Redraws the bar roll's step row from the melody and its phrase's lead-in rest: each note row
// covers its length in steps after the lead-in rest, "1" for odd rows and "0" for even ones, "-"
// for a rest, "" elsewhere. A row without a length shows "<row>行目が空(pianoroll)" and ends the
// rebuild where it stands; a length that is not a number throws. Steps beyond column 160 are not
// shown.
void rebuildBarRoll(const MelodyList& melody, const PhraseSettings& phrase, BarRollCells& cells,
                    UserDialogs& dialogs);

// The note row that covers melody step `step` (0 = the first note's first step): -1 when
// there is no note row, the row count when the step lies after the melody.
int rowAtStep(const MelodyList& melody, int step);

}  // namespace kavrel
