#pragma once

#include "Workspace.h"

namespace kavrel {

// Key N, after the user confirmed: empties the melody, the tempo, the title and the phrase
// book and returns to the Tempo page. Keeps marks, copy rows, the unsaved flag, the time
// signature, the accidentals, the file path, the start bar and the key timing.
void newWork(Workspace& ws);

// Key C, after the user confirmed: in Tempo mode empties the melody, the step counter and the
// tempo measured; in Melody mode the melody and the step counter (keeping the tempo); in every
// mode clears the lead-in rest, the changed flag and the row marks. The mode is read from the
// mode radio group.
void newPhrase(Workspace& ws);

// Empties the 160 step cells of the bar roll.
void clearBarRollSteps(Presentation& view);

// Empties the melody list and the bar roll that shows it.
void clearMelody(Workspace& ws);

// The list is to be emptied (the Tempo page was left). Tempo taps, and a melody that has not
// changed since it was stored or recalled, go at once; a changed melody only when the user
// agrees. False when the user keeps it.
bool clearListUnlessKept(Workspace& ws);

// The question before a melody is emptied, default No.
bool userAgreesToClear(Workspace& ws);

}  // namespace kavrel
