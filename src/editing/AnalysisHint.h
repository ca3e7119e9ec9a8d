#pragma once

#include "../form/Workspace.h"

namespace kavrel {

// What a key that edits lengths or pitches says while the taps have none yet.
inline constexpr const char* kAnalyseFirstHint = "先に解析してください";

// True while the list holds a melody's taps that the analysis has not made notes of yet: a tap
// alone (the start row entered by key has the tap time "0"), or a note row without a length, or
// a note row that is neither a rest nor has a pitch.
bool awaitsAnalysis(const MelodyList& melody);

// For a key that edits lengths or pitches: true when it must do nothing, because the list holds
// only taps. A melody's before the analysis puts the hint in the status bar, not in a box, which
// would hold up the taps still coming in; the Tempo page's, which never become notes, say
// nothing.
bool refusedBeforeAnalysis(Workspace& ws);

// The analysis made notes: the hint no longer holds.
void forgetAnalyseFirstHint(Workspace& ws);

}  // namespace kavrel
