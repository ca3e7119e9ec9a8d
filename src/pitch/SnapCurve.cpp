#include "pitch/SnapCurve.h"

#include <utility>

#include "pitch/OwnPitchOnsets.h"
#include "song/SilenceFloor.h"

namespace kavrel {

std::optional<SnapCurve> snapCurveOf(const PitchActivations* activations,
                                     const OnsetCurve* mixOnsets, const std::vector<double>& taps,
                                     const MelodyOnsetOptions& range, const Song* song) {
    const auto heard = [song](CurveNearTap curve) {
        return song ? aboveSilence(std::move(curve), *song) : curve;
    };
    if (activations && activations->holdsEveryFrame()) {
        SnapOptions options;
        // The model's starts of a flute or a voice are broad and lopsided, a piano's sharp: the
        // middle of each lies nearer the same few ms after every note's start than its top.
        options.middleOfAttack = true;
        const CurveNearTap wholeRange =
            heard([activations, range](std::size_t, double fromMs, double toMs) {
                return melodyOnsetCurve(*activations, range, fromMs, toMs);
            });
        // Each note's pitch judged from where the range's starts put its tap: a late tap's own
        // span misses its note's attack, and a pad's held pitch sounds louder there.
        const std::vector<double> starts = snapTaps(taps, wholeRange, options);
        OwnPitchOptions own;
        own.melody = range;
        return SnapCurve{heard(ownPitchOnsets(*activations, starts, own)), options, wholeRange};
    }
    if (mixOnsets) {
        return SnapCurve{heard(stretchesOf(*mixOnsets)), {}, {}};
    }
    return std::nullopt;
}

}  // namespace kavrel
