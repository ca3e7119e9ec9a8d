/*
 * Turns the melody's note lengths into the text cells of the bar roll and maps a step back to its
 * note row. Both functions walk the rows from 1 on, adding up lengths, so they agree as long as
 * the caller takes off the lead-in rest before asking rowAtStep.
 */
#include "BarRoll.h"

#include "../model/DecimalText.h"
#include "BarRollGeometry.h"

namespace kavrel {

void rebuildBarRoll(const MelodyList& melody, const PhraseSettings& phrase, BarRollCells& cells,
                    UserDialogs& dialogs) {
    auto& steps = cells.steps;
    const int lead = leadInRest(phrase);
    // With a lead-in of 4 and lengths 4 and 2, row 1 fills columns 5 to 8, row 2 fills 9 and 10,
    // and the rest is cleared from 11 on.
    int column = lead + 1;
    for (int c = barroll::kFirstStepColumn; c <= lead + 1; ++c) {
        steps[static_cast<std::size_t>(c)].clear();
    }
    int parity = 0;
    for (int i = 1; i < melody.size(); ++i) {
        parity = 1 - parity;
        const std::string& length = melody.field(i, Field::Length);
        if (length.empty()) {
            dialogs.showMessage(toText(i) + "行目が空(pianoroll)");
            return;
        }
        const int64_t n = fieldInt(melody, i, Field::Length);
        const char step = isRest(melody.row(i)) ? barroll::kRestStep : parity == 1 ? '1' : '0';
        for (int64_t k = 0; k < n && column <= barroll::kLastStepColumn; ++k, ++column) {
            steps[static_cast<std::size_t>(column)].assign(1, step);
        }
        if (n > 0 && column > barroll::kLastStepColumn) {
            column = barroll::kLastStepColumn + 1;  // later steps are not shown either
        }
    }
    for (int c = column; c <= barroll::kLastStepColumn; ++c) {
        steps[static_cast<std::size_t>(c)].clear();
    }
}

int rowAtStep(const MelodyList& melody, int step) {
    if (melody.size() < 2) {
        return -1;
    }
    if (step == 0) {
        return 1;
    }
    int64_t start = 0;
    // Lengths 4 and 2 put step 5 in row 2, and step 6 gives 3, the row count. A row of length 0
    // covers no step.
    for (int i = 1; i < melody.size(); ++i) {
        const int64_t length = fieldInt(melody, i, Field::Length);
        if (start <= step && step <= start + length - 1) {
            return i;
        }
        start += length;
    }
    return melody.size();
}

}  // namespace kavrel
