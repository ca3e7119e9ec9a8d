#pragma once

#include "pitch/MelodyOnsets.h"
#include "pitch/PitchActivations.h"
#include "song/OnsetCurve.h"

namespace kavrel {

// `onsets` (the whole mix's, as the song module finds them) weighted at each step by the
// strongest start of `melody` within `spreadMs` of it: the mix's precise attack times, kept
// only where the melody starts a note, not where the drums or the bass alone do.
OnsetCurve onsetsOfMelody(const OnsetCurve& onsets, const OnsetCurve& melody, double spreadMs = 12);

}  // namespace kavrel
