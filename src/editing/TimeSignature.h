#pragma once

#include "../model/FormValues.h"

namespace kavrel {

// The "拍子" radio group chose item `item` (0 "3/4", 1 "4/4", -1 none): the beats per bar in
// the bar roll's header follow it, which moves the bar lines; with no item it stays.
void applyTimeSignature(FormValues& form, int item);

}  // namespace kavrel
