/*
 * Takes one note row out of a copy of the melody's rows, hands its numbers to its neighbours and
 * writes the copy back in one go. What refers to rows by index is brought in line after that, and
 * the bar roll comes last.
 */
#include "RowRemoval.h"

#include <algorithm>

#include "../model/DecimalText.h"
#include "BarRoll.h"
#include "ListCommands.h"

namespace kavrel {

namespace {

// Field `f` of `heir` (row `heirIndex`) plus that of `removed` (row `removedIndex`), lengths
// added plainly and tick counts in the tick counter's 32-bit wrap-around arithmetic; the heir's
// as it is when either field is empty.
std::string added(const MelodyRow& heir, int heirIndex, const MelodyRow& removed, int removedIndex,
                  Field f) {
    if (heir[f].empty() || removed[f].empty()) {
        return heir[f];
    }
    const int32_t sum = fieldInt(heir, heirIndex, f);
    const int32_t more = fieldInt(removed, removedIndex, f);
    if (f == Field::Length) {
        // Widened to 64 bits, so two large lengths add without overflow.
        return toText(int64_t{sum} + more);
    }
    // Unsigned addition wraps where signed overflow would be undefined: -1 plus 5 is 4294967295
    // plus 5, which gives 4.
    return toSignedText(static_cast<uint32_t>(sum) + static_cast<uint32_t>(more));
}

}  // namespace

void removeNoteRow(Workspace& ws, int row) {
    std::vector<MelodyRow> rows = ws.melody.rows();
    const int count = static_cast<int>(rows.size());
    if (row < 1 || row >= count) {
        return;
    }
    const MelodyRow removed = rows[static_cast<std::size_t>(row)];
    if (row + 1 < count) {
        MelodyRow& next = rows[static_cast<std::size_t>(row) + 1];
        for (Field f : {Field::Interval, Field::Correction}) {
            next[f] = added(next, row + 1, removed, row, f);
        }
    }
    // Row 3 hands its length to row 2, and so does row 1. When row 1 is the only note, index 2
    // equals `count` and the length goes with the row.
    const int lengthHeir = row > 1 ? row - 1 : row + 1;
    if (lengthHeir < count) {
        MelodyRow& heir = rows[static_cast<std::size_t>(lengthHeir)];
        heir[Field::Length] = added(heir, lengthHeir, removed, row, Field::Length);
    }
    rows.erase(rows.begin() + row);
    ws.melody.replaceAll(std::move(rows));

    ws.list.marks.removeRow(row);
    if (ws.list.copySourceRow >= row || ws.list.copyTargetRow >= row) {
        forgetCopyRows(ws);
    }
    ws.view.selectedRow = std::min(row, ws.melody.lastRow());
    ws.view.scrollToRow = ws.view.selectedRow;
    ws.markChanged();
    // With the start row alone there is no length to test, yet the roll still has to lose the
    // removed note.
    if (ws.melody.size() < 2 || !ws.melody.field(1, Field::Length).empty()) {
        rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    }
}

}  // namespace kavrel
