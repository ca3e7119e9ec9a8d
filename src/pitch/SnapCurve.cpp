#include "pitch/SnapCurve.h"

#include <utility>

#include "pitch/OwnPitchOnsets.h"
#include "song/SilenceFloor.h"

namespace kavrel {

std::optional<SnapCurve> snapCurveOf(const PitchActivations* activations,
                                     const OnsetCurve* mixOnsets, const std::vector<double>& taps,
                                     const MelodyOnsetOptions& range, const Song* song) {
    std::optional<SnapCurve> chosen;
    if (activations && activations->holdsEveryFrame()) {
        OwnPitchOptions own;
        own.melody = range;
        chosen = SnapCurve{ownPitchOnsets(*activations, taps, own),
                           {},
                           [activations, range](std::size_t, double fromMs, double toMs) {
                               return melodyOnsetCurve(*activations, range, fromMs, toMs);
                           }};
        // The model's starts of a flute or a voice are broad and lopsided, a piano's sharp: the
        // middle of each lies nearer the same few ms after every note's start than its top.
        chosen->options.middleOfAttack = true;
    } else if (mixOnsets) {
        chosen = SnapCurve{stretchesOf(*mixOnsets), {}, {}};
    }
    if (chosen && song) {
        chosen->curveNear = aboveSilence(std::move(chosen->curveNear), *song);
        if (chosen->otherwise) {
            chosen->otherwise = aboveSilence(std::move(chosen->otherwise), *song);
        }
    }
    return chosen;
}

}  // namespace kavrel
