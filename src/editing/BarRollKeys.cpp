/*
 * Edits the melody from characters typed in the bar roll. barRollKey turns away the lead-in
 * columns, then characters it does not know, then a list still awaiting analysis, and only after
 * that looks up the note row under the cursor. The local helpers check their limits, change
 * ws.melody and finish through edited(), which redraws the steps and marks the change. Rests are
 * left to insertRest and toggleRest.
 */
#include "BarRollKeys.h"

#include "../model/DecimalText.h"
#include "AnalysisHint.h"
#include "BarRoll.h"
#include "Rests.h"
#include "TenBars.h"

namespace kavrel {

namespace {

void edited(Workspace& ws) {
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    ws.markChanged();
}

// The note row under the cursor: -1 when the list holds no note row, the row count when the
// cursor stands after the melody.
int noteUnderCursor(const Workspace& ws, int lead) {
    // Column lead + 1 is melody step 0: with a lead-in of 4, column 5 finds row 1.
    return rowAtStep(ws.melody, ws.view.barRoll.currentColumn - lead - 1);
}

void shorten(Workspace& ws, int row) {
    const int32_t length = fieldInt(ws.melody, row, Field::Length);
    // A length stops at 1, so shortening cannot leave a note without steps; removing one is the d
    // key's work.
    if (length > 1) {
        ws.melody.setField(row, Field::Length, toText(length - 1));
        edited(ws);
    }
}

void lengthen(Workspace& ws, int row) {
    if (totalLength(ws.melody) == kTenBars) {
        ws.dialogs.showMessage(kBeyondTenBarsMessage);
        return;
    }
    const int32_t length = fieldInt(ws.melody, row, Field::Length);
    if (length > 0) {
        ws.melody.setField(row, Field::Length, toText(int64_t{length} + 1));
        edited(ws);
    }
}

void insertCopy(Workspace& ws, int row) {
    if (row == ws.melody.size()) {
        ws.dialogs.showMessage("ここには挿入できません(I)");
        return;
    }
    // The sum is taken in 64 bits. A copy that would bring the total exactly to kTenBars is
    // refused as well.
    if (int64_t{totalLength(ws.melody)} + fieldInt(ws.melody, row, Field::Length) >= kTenBars) {
        ws.dialogs.showMessage(kBeyondTenBarsMessage);
        return;
    }
    ws.melody.insert(row, ws.melody.row(row));
    edited(ws);
}

void appendSixteenth(Workspace& ws) {
    if (totalLength(ws.melody) == kTenBars) {
        ws.dialogs.showMessage(kBeyondTenBarsMessage);
        return;
    }
    if (ws.melody.empty()) {
        ws.dialogs.showMessage("音符が全くない場合は、追加できません");
        return;
    }
    ws.melody.append(MelodyRow::enteredNote(1));
    edited(ws);
}

}  // namespace

void barRollKey(Workspace& ws, char16_t ch, KeyOutcome& outcome) {
    const int lead = leadInRest(ws.phrase);
    std::string& panel = ws.view.status.notice;
    // This also keeps the step passed to rowAtStep from going below 0.
    if (ws.view.barRoll.currentColumn <= lead) {
        panel = "No Edit";
        outcome = KeyOutcome::Stop;
        return;
    }
    panel.clear();
    // This switch only sorts the keys: those that need a note get their message, a and y bring
    // their own, and an unknown character leaves with `outcome` untouched.
    const char* noNote = nullptr;
    switch (ch) {
        case u'z':
            noNote = "音符がありません(Z)";
            break;
        case u'x':
            noNote = "音符がありません(X)";
            break;
        case u'd':
            noNote = "音符がありません";
            break;
        case u'i':
            noNote = "音符がありません(I)";
            break;
        case u'l':
            noNote = "音符がありません(L)";
            break;
        case u'u':
            noNote = "音符がありません(U)";
            break;
        case u'a':
        case u'y':
            break;
        default:
            return;
    }
    outcome = KeyOutcome::Consumed;
    if (refusedBeforeAnalysis(ws)) {
        return;
    }
    if (ch == u'a') {
        appendSixteenth(ws);
        return;
    }
    const int row = noteUnderCursor(ws, lead);
    if (ch == u'y') {
        if (ws.melody.empty()) {
            ws.dialogs.showMessage("音符が全くない場合は、追加できません");
        } else {
            insertRest(ws, row < 0 ? ws.melody.lastRow() : row);  // after the melody: at its end
        }
        return;
    }
    if (row < 0) {
        ws.dialogs.showMessage(noNote);
        return;
    }
    // i comes before the check for a cursor after the melody because insertCopy answers that case
    // with its own message.
    if (ch == u'i') {
        insertCopy(ws, row);
        return;
    }
    if (row == ws.melody.size()) {
        return;  // the cursor stands after the melody
    }
    switch (ch) {
        case u'z':
            shorten(ws, row);
            break;
        case u'x':
            lengthen(ws, row);
            break;
        case u'd':
            ws.melody.remove(row);
            edited(ws);
            break;
        case u'u':
            toggleRest(ws, row);
            break;
        default:  // l
            ws.view.selectedRow = row;
            ws.view.scrollToRow = row;
            break;
    }
}

}  // namespace kavrel
