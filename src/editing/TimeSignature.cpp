/*
 * Puts a time signature into the work settings and the bar roll's header and beats.
 */
#include "TimeSignature.h"

#include <string>

namespace kavrel {

void showTimeSignature(BarRollCells& barRoll, std::optional<TimeSignature> signature) {
    if (signature) {
        barRoll.beatsPerBar = beatsPerBar(signature);
        barRoll.header[0] = std::to_string(barRoll.beatsPerBar);
    }
}

void applyTimeSignature(WorkSettings& settings, BarRollCells& barRoll,
                        std::optional<TimeSignature> signature) {
    // An empty signature is stored too, while the roll keeps its last beats.
    settings.timeSignature = signature;
    showTimeSignature(barRoll, signature);
}

}  // namespace kavrel
