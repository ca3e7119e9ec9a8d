#pragma once

#include <vector>

#include "pitch/MelodyOnsets.h"
#include "pitch/PitchActivations.h"
#include "song/TapSnapping.h"

namespace kavrel {

struct OwnPitchOptions {
    // The melody's range, and how much a pitch's sounding rising counts beside its onset.
    MelodyOnsetOptions melody;
    // Pitches this many semitones either side of a note's own count as its own: a sung or
    // blown note slides and wavers into its pitch.
    int spreadSemitones = 1;
    // How much the own pitches' sounding rising counts beside their onsets (noteRiseWeight):
    // a legato note starts where its pitch comes in, with no attack the model hears.
    double pitchChangeWeight = 1;
};

// For each tap, the starts of the pitch of the note it begins (the pitch candidates' first,
// from the tap to the next one; the last tap's note is taken as long as the one before it),
// else of the whole range: an accompaniment's notes inside the melody's range start elsewhere,
// and a soft attack stands out on its own pitch where the range's strongest start may be
// another instrument's. `activations` must outlive the curves.
CurveNearTap ownPitchOnsets(const PitchActivations& activations, const std::vector<double>& taps,
                            const OwnPitchOptions& options = {});

}  // namespace kavrel
