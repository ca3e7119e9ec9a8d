#pragma once

#include "pitch/PitchActivations.h"
#include "pitch/PitchCandidates.h"
#include "song/OnsetCurve.h"

namespace kavrel {

struct MelodyOnsetOptions {
    // The melody's range in MIDI notes, the pitch candidates' (C3–C6): the bass and most of a
    // drum kit start notes below or above it.
    int lowestNote = PitchCandidateOptions{}.lowestNote;
    int highestNote = PitchCandidateOptions{}.highestNote;
    // How much the range's loudest sounding pitch rising from one frame to the next counts
    // beside the onsets: where the melody's pitch changes with no new attack (legato), only
    // the new pitch's sounding says so.
    double noteRiseWeight = 0;
};

// How strongly a note of the melody's range starts through the song, from the note model's
// activations (as activationsOf gives them for the whole song): per frame the strongest pitch
// in the range, placed at the song time where the frame really lies and sampled every
// kMelodyOnsetHopSamples, so that snapTaps reads it as it reads the song's own onset curve.
OnsetCurve melodyOnsetCurve(const PitchActivations& activations,
                            const MelodyOnsetOptions& options = {});
// The same curve from `fromMs` to `toMs` of song time only, on the same steps: what one tap's
// surroundings need, without a whole song's worth per tap.
OnsetCurve melodyOnsetCurve(const PitchActivations& activations, const MelodyOnsetOptions& options,
                            double fromMs, double toMs);

// The step of the curve, in samples at the model's rate: a quarter frame, about 2.9 ms.
inline constexpr int kMelodyOnsetHopSamples = 64;

}  // namespace kavrel
