#pragma once

#include <optional>

#include "pitch/MelodyOnsets.h"
#include "pitch/PitchActivations.h"
#include "song/OnsetCurve.h"
#include "song/TapSnapping.h"

namespace kavrel {

// A curve for snapTaps and how to read it.
struct SnapCurve {
    OnsetCurve curve;
    SnapOptions options;
};

// What "発音に合わせる" snaps taps to: the note model's starts of the melody's range when the
// song was heard through it (the drums and the bass start no notes there, and its starts sit
// within a few ms of the melody's), else the whole mix's onsets; nothing without either.
// The model's curve peaks where a note starts, so a tap goes to the top of its attack there.
std::optional<SnapCurve> snapCurveOf(const PitchActivations* activations,
                                     const std::optional<OnsetCurve>& mixOnsets,
                                     const MelodyOnsetOptions& range = {});

}  // namespace kavrel
