#include "RowRemoval.h"

#include <algorithm>

#include "../model/DecimalText.h"
#include "BarRoll.h"
#include "ListCommands.h"

namespace kavrel {

namespace {

// `heir` plus `removed`, in the tick counter's 32-bit wrap-around arithmetic; `heir` as it is
// when either field is empty.
std::string addedTicks(const std::string& heir, const std::string& removed) {
    if (heir.empty() || removed.empty()) {
        return heir;
    }
    return toSignedText(toUInt32(heir) + toUInt32(removed));
}

std::string addedLength(const std::string& heir, const std::string& removed) {
    if (heir.empty() || removed.empty()) {
        return heir;
    }
    return toText(int64_t{toInt(heir)} + toInt(removed));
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
        next[Field::Interval] = addedTicks(next[Field::Interval], removed[Field::Interval]);
        next[Field::Correction] = addedTicks(next[Field::Correction], removed[Field::Correction]);
    }
    const int lengthHeir = row > 1 ? row - 1 : row + 1;
    if (lengthHeir < count) {
        std::string& length = rows[static_cast<std::size_t>(lengthHeir)][Field::Length];
        length = addedLength(length, removed[Field::Length]);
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
    if (ws.melody.size() < 2 || !ws.melody.field(1, Field::Length).empty()) {
        rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    }
}

}  // namespace kavrel
