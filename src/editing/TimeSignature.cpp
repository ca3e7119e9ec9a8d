#include "TimeSignature.h"

namespace kavrel {

void applyTimeSignature(FormValues& form, int item) {
    form.timeSignature = item;
    if (item == 0) {
        form.barRoll.header[0] = "3";
    } else if (item == 1) {
        form.barRoll.header[0] = "4";
    }
}

}  // namespace kavrel
