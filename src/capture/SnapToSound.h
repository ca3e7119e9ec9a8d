#pragma once

#include <functional>
#include <vector>

#include "../model/MelodyList.h"

namespace kavrel {

// The taps moved to the onsets they were meant for, one for one.
using TapSnapper = std::function<std::vector<double>(const std::vector<double>& taps)>;

// Moves each tap of a melody tapped against the song (timings in ms of song time) to the
// onset `snap` gives for it, and rewrites the intervals of the rows whose tap moved or whose
// previous tap did. Taps out of order (rows entered by key) stay where they are. True when
// any tap moved.
bool snapMelodyToOnsets(MelodyList& melody, const TapSnapper& snap);

}  // namespace kavrel
