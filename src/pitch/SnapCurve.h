#pragma once

#include <optional>
#include <vector>

#include "pitch/MelodyOnsets.h"
#include "pitch/PitchActivations.h"
#include "song/OnsetCurve.h"
#include "song/Song.h"
#include "song/TapSnapping.h"

namespace kavrel {

// The curves for snapTaps and how to read them.
struct SnapCurve {
    CurveNearTap curveNear;
    SnapOptions options;
    // Where a tap's own curve has no clear onset near it; may be empty.
    CurveNearTap otherwise;

    std::vector<double> snap(const std::vector<double>& taps) const {
        return snapTaps(taps, curveNear, options, otherwise);
    }
};

// What "発音に合わせる" snaps `taps` to: once the song was heard through the note model, the
// starts of each tap's own note's pitch (ownPitchOnsets: the drums and the bass start no notes
// there, nor does a pad playing other pitches, and the model's starts sit within a few ms of
// the melody's), each note's pitch judged from where the whole range's starts put its tap,
// and where a tap's own pitch starts nothing near it, the whole range's starts; else the whole
// mix's onsets; nothing without either. Given the song, no note starts where it is
// near-silent (aboveSilence). `activations`, `mixOnsets` and `song` must outlive the curves.
std::optional<SnapCurve> snapCurveOf(const PitchActivations* activations,
                                     const OnsetCurve* mixOnsets, const std::vector<double>& taps,
                                     const MelodyOnsetOptions& range = {},
                                     const Song* song = nullptr);

}  // namespace kavrel
