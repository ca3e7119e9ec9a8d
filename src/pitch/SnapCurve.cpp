#include "pitch/SnapCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavrel {

OnsetCurve onsetsOfMelody(const OnsetCurve& onsets, const OnsetCurve& melody, double spreadMs) {
    OnsetCurve weighted = onsets;
    if (!(melody.hopMs > 0) || melody.strength.empty() || !std::isfinite(melody.firstMs)) {
        weighted.strength.assign(onsets.strength.size(), 0.0F);
        return weighted;
    }
    const auto size = static_cast<double>(melody.strength.size());
    for (std::size_t i = 0; i < onsets.strength.size(); ++i) {
        const double ms = onsets.timeOf(static_cast<double>(i));
        const double from =
            std::clamp(std::ceil((ms - spreadMs - melody.firstMs) / melody.hopMs), 0.0, size);
        const double to =
            std::clamp(std::floor((ms + spreadMs - melody.firstMs) / melody.hopMs), -1.0, size - 1);
        float strongest = 0;
        for (auto k = static_cast<std::int64_t>(from); k <= static_cast<std::int64_t>(to); ++k) {
            strongest = std::max(strongest, melody.strength[static_cast<std::size_t>(k)]);
        }
        weighted.strength[i] *= strongest;
    }
    return weighted;
}

}  // namespace kavrel
