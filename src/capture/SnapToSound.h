#pragma once

#include "../model/MelodyList.h"
#include "../song/OnsetCurve.h"
#include "../song/TapSnapping.h"

namespace kavrel {

// Moves each tap of a melody tapped against the song (timings in ms of song time) to the
// onset it was meant for, and rewrites the intervals of the rows whose tap moved or whose
// previous tap did. Taps out of order (rows entered by key) stay where they are. True when
// any tap moved.
bool snapMelodyToOnsets(MelodyList& melody, const OnsetCurve& curve,
                        const SnapOptions& options = {});

}  // namespace kavrel
