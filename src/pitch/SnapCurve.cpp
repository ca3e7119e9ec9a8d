#include "pitch/SnapCurve.h"

#include "pitch/OwnPitchOnsets.h"

namespace kavrel {

std::optional<SnapCurve> snapCurveOf(const PitchActivations* activations,
                                     const OnsetCurve* mixOnsets, const std::vector<double>& taps,
                                     const MelodyOnsetOptions& range) {
    if (activations && activations->holdsEveryFrame()) {
        OwnPitchOptions own;
        own.melody = range;
        SnapCurve melody{ownPitchOnsets(*activations, taps, own), {}};
        // The model's starts of a flute or a voice are broad and lopsided, a piano's sharp: the
        // middle of each lies nearer the same few ms after every note's start than its top.
        melody.options.middleOfAttack = true;
        return melody;
    }
    if (mixOnsets) {
        return SnapCurve{stretchesOf(*mixOnsets), {}};
    }
    return std::nullopt;
}

}  // namespace kavrel
