#include "TimeSignature.h"

#include <string>

namespace kavrel {

void showTimeSignature(BarRollCells& barRoll, std::optional<TimeSignature> signature) {
    if (signature) {
        barRoll.header[0] = std::to_string(beatsPerBar(signature));
    }
}

void applyTimeSignature(WorkSettings& settings, BarRollCells& barRoll,
                        std::optional<TimeSignature> signature) {
    settings.timeSignature = signature;
    showTimeSignature(barRoll, signature);
}

}  // namespace kavrel
