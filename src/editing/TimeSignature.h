#pragma once

#include "../model/Presentation.h"
#include "../model/WorkSettings.h"

namespace kavrel {

// The bar roll's header shows the beats per bar of time-signature item `item` (0 "3/4",
// 1 "4/4"), which moves the bar lines; with no item (-1) it stays.
void showTimeSignature(BarRollCells& barRoll, int item);

// The "拍子" radio group chose item `item`: the work's time signature and the bar roll follow.
void applyTimeSignature(WorkSettings& settings, BarRollCells& barRoll, int item);

}  // namespace kavrel
