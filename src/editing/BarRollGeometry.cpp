/*
 * Decides from row, column and text how a bar roll cell is filled and where the beat and bar lines
 * fall.
 */
#include "BarRollGeometry.h"

namespace kavrel::barroll {

Fill fillFor(int row, const std::string& text) {
    if (row < 1) {
        return Fill::None;
    }
    if (text == "1") {
        return Fill::SkyBlue;
    }
    if (text == "0") {
        return Fill::MoneyGreen;
    }
    if (text.size() == 1 && text[0] == kRestStep) {
        return Fill::Rest;
    }
    return Fill::White;
}

bool startsBeat(int column, int row) {
    return row == 1 && column % kStepsPerBeat == 1;
}

// With 4 beats, bars start at columns 1, 17 and 33; `beats` must not be 0.
bool startsBar(int column, int row, int beats) {
    return row == 1 && column % (kStepsPerBeat * beats) == 1;
}

}  // namespace kavrel::barroll
