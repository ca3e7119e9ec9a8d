#include "pitch/SnapCurve.h"

namespace kavrel {

std::optional<SnapCurve> snapCurveOf(const PitchActivations* activations,
                                     const std::optional<OnsetCurve>& mixOnsets,
                                     const MelodyOnsetOptions& range) {
    if (activations && activations->frames > 0) {
        SnapCurve melody{melodyOnsetCurve(*activations, range), {}};
        melody.options.riseShare = 1;
        if (!melody.curve.strength.empty()) {
            return melody;
        }
    }
    if (mixOnsets) {
        return SnapCurve{*mixOnsets, {}};
    }
    return std::nullopt;
}

}  // namespace kavrel
