#pragma once

#include "pitch/PitchActivations.h"

namespace kavrel {

// Where a note's pitch centres, in MIDI notes with a fraction: frame by frame, the centre of the
// note activations around the strongest of `note` and its two neighbours, above what every
// pitch of that frame sounds at; over frames [first, last), the median of those centres (NAN
// when too few frames sound clearly). A voice's glide, scoop or vibrato spreads its note over
// two semitones, and the one it sounds in most of the time is the one it means.
double pitchCentre(const PitchActivations& activations, int first, int last, int note);

}  // namespace kavrel
