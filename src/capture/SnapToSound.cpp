/*
 * Collects the melody's timings, has them snapped in one call, then writes back the changed ones
 * and the intervals next to them.
 */
#include "SnapToSound.h"

#include <cmath>
#include <vector>

#include "../model/DecimalText.h"

namespace kavrel {

bool snapMelodyToOnsets(MelodyList& melody, const TapSnapper& snap) {
    std::vector<double> taps;
    taps.reserve(static_cast<std::size_t>(melody.size()));
    for (int row = 0; row < melody.size(); ++row) {
        taps.push_back(static_cast<double>(fieldUInt32(melody, row, Field::Timing)));
    }
    const std::vector<double> snapped = snap(taps);
    // Without one result per tap the rows cannot be matched, so the melody is left untouched.
    if (snapped.size() != taps.size()) {
        return false;
    }
    std::vector<bool> moved(taps.size(), false);
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const auto tick = static_cast<uint32_t>(std::lround(snapped[i]));
        if (tick != fieldUInt32(melody, static_cast<int>(i), Field::Timing)) {
            melody.setField(static_cast<int>(i), Field::Timing, toSignedText(tick));
            moved[i] = true;
        }
    }
    bool any = false;
    // A second pass, so that both timings of an interval are final. The unsigned difference
    // survives a wrap: 100 after 4294967290 gives 106.
    for (std::size_t i = 1; i < taps.size(); ++i) {
        if (!moved[i] && !moved[i - 1]) {
            continue;
        }
        any = true;
        const int row = static_cast<int>(i);
        const uint32_t interval =
            fieldUInt32(melody, row, Field::Timing) - fieldUInt32(melody, row - 1, Field::Timing);
        melody.setField(row, Field::Interval, toSignedText(interval));
    }
    // The first row has no interval to rewrite, so a lone moved tap is counted here.
    return any || (!moved.empty() && moved.front());
}

}  // namespace kavrel
