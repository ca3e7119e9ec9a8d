#pragma once

#include <optional>

#include "../model/Presentation.h"
#include "../model/TimeSignature.h"
#include "../model/WorkSettings.h"

namespace kavrel {

// The bar roll's header shows the beats per bar of `signature`, which moves the bar lines;
// without a time signature it stays.
void showTimeSignature(BarRollCells& barRoll, std::optional<TimeSignature> signature);

// The "拍子" radio group chose `signature`: the work's time signature and the bar roll follow.
void applyTimeSignature(WorkSettings& settings, BarRollCells& barRoll,
                        std::optional<TimeSignature> signature);

}  // namespace kavrel
