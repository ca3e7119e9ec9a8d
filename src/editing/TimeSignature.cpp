#include "TimeSignature.h"

namespace kavrel {

void showTimeSignature(BarRollCells& barRoll, int item) {
    if (item == 0) {
        barRoll.header[0] = "3";
    } else if (item == 1) {
        barRoll.header[0] = "4";
    }
}

void applyTimeSignature(WorkSettings& settings, BarRollCells& barRoll, int item) {
    settings.timeSignature = item;
    showTimeSignature(barRoll, item);
}

}  // namespace kavrel
