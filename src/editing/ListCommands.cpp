/*
 * Carries out the characters typed over the melody list: note entry, rests, moving pitches between
 * rows, block copies and marks. listKey tries the note entry keys and y first, then marks its
 * other keys consumed and hands the selected row to a helper. Helpers that edit existing notes
 * return early while the list awaits analysis. A block copy takes two keys that share ws.list: f
 * stores the source row, t adds the target row and runs copyBlock, which forgets both.
 */
#include "ListCommands.h"

#include <string_view>

#include "../model/DecimalText.h"
#include "AnalysisHint.h"
#include "BarRoll.h"
#include "PitchNames.h"
#include "Rests.h"
#include "TenBars.h"

namespace kavrel {

namespace {

// Steps count from 0 here, so 159 is column 160, the last one of the roll.
constexpr int kLastBarRollStep = 159;

// Sixteenths of the note entry keys; the upper-case R is not one of them.
int noteEntryLength(char16_t ch) {
    switch (ch) {
        case u'q':
            return 8;
        case u'Q':
            return 12;
        case u'w':
            return 4;
        case u'W':
            return 6;
        case u'e':
            return 2;
        case u'E':
            return 3;
        case u'r':
            return 1;
        default:
            return 0;
    }
}

// Judges by the first two rows alone; when this is true, startEntry clears the whole list.
bool holdsUnanalysedCapture(const MelodyList& melody) {
    return melody.size() >= 2 && melody.field(0, Field::NoteNumber).empty() &&
           melody.field(1, Field::Correction).empty();
}

void showInBarRoll(Workspace& ws, int sel) {
    if (ws.melody.empty() || sel < 0 || refusedBeforeAnalysis(ws)) {
        return;
    }
    // Adds the lengths of the rows before `sel` to the lead-in: with a lead-in of 4 and lengths 4
    // and 2, row 3 starts at step 10, column 11. Rows 0 and 1 both lead to the first note.
    int64_t step = leadInRest(ws.phrase);
    for (int i = 1; i < sel; ++i) {
        step += fieldInt(ws.melody, i, Field::Length);
    }
    if (step > kLastBarRollStep) {
        ws.dialogs.showMessage(
            "小節数が10を超えているので、移動できません\n解析をし直してください");
        return;
    }
    ws.view.barRoll.currentColumn = static_cast<int>(step) + 1;
    ws.view.focus = Focus::BarRoll;
}

void moveUp(Workspace& ws, int sel) {
    // Row 1 cannot move up, since the start row above it holds no pitch.
    if (sel < 2 || refusedBeforeAnalysis(ws)) {
        return;
    }
    RowMarks& marks = ws.list.marks;
    // Only pitches and marks move; lengths stay. Going upward in index reads each row before it is
    // overwritten. With C D E F in rows 1 to 4 and row 3 selected, the result is C E F F: the last
    // row keeps its pitch.
    for (int i = sel; i < ws.melody.size(); ++i) {
        copyPitch(ws.melody, i, i - 1);
        marks.set(i - 1, marks.isMarked(i));
    }
    ws.markChanged();
}

void moveDown(Workspace& ws, int sel) {
    if (sel < 0 || sel == ws.melody.lastRow() || refusedBeforeAnalysis(ws)) {
        return;
    }
    if (sel == 0) {
        // The start row has no pitch; moving its empty fields into row 1 would leave a note
        // that no later pitch key can read.
        ws.dialogs.showMessage("ここでは操作できません");
        return;
    }
    RowMarks& marks = ws.list.marks;
    // Runs from the bottom so that no pitch is overwritten before it is copied. With C D E F and
    // row 2 selected, the result is C D D E, and the last pitch is lost.
    for (int i = ws.melody.lastRow() - 1; i >= sel; --i) {
        copyPitch(ws.melody, i, i + 1);
        marks.set(i + 1, marks.isMarked(i));
    }
    // The mark went down with the pitch, so the selected row, whose pitch is now a duplicate,
    // loses it.
    marks.set(sel, false);
    ws.markChanged();
}

void chooseCopySource(Workspace& ws, int sel) {
    // A second f cancels the choice, whichever row is selected by then.
    if (ws.list.copySourceRow != -1) {
        forgetCopyRows(ws);
        return;
    }
    if (sel < 0 || refusedBeforeAnalysis(ws)) {
        return;
    }
    // The last row cannot be a source because the target has to lie after it.
    if (sel == 0 || sel == ws.melody.lastRow()) {
        ws.dialogs.showMessage("ここはコピー元に指定できません");
        return;
    }
    ws.list.copySourceRow = sel;
    ws.view.status.notice = "COPY元" + toText(sel);
}

void copyToSelection(Workspace& ws, int sel) {
    if (refusedBeforeAnalysis(ws)) {
        return;
    }
    ListMarks& list = ws.list;
    list.copyTargetRow = sel;
    if (list.copySourceRow < 0) {
        ws.dialogs.showMessage("コピー元が指定されていません\n先にFでコピー元を選んでください");
        return;
    }
    // This also turns away a missing selection: -1 is below any source row.
    if (list.copyTargetRow <= list.copySourceRow) {
        ws.dialogs.showMessage("コピー元＜コピー先になっていません");
        return;
    }
    copyBlock(ws);
}

void toggleMark(Workspace& ws, int sel) {
    if (sel < 0 || sel >= RowMarks::kCount) {
        return;
    }
    ws.list.marks.set(sel, !ws.list.marks.isMarked(sel));
}

// Note entry's start: the resolution filled from the tempo, and the list started afresh when
// it holds an unanalysed capture. False (and Stop) when no tempo is known.
bool startEntry(Workspace& ws, KeyOutcome& outcome) {
    MelodyList& melody = ws.melody;
    if (ws.work.settings.resolution.empty()) {
        const int32_t quarter = toInt(ws.work.settings.quarterNoteMs);
        if (quarter == 0) {
            ws.dialogs.showMessage("先にテンポを計ってください");
            outcome = KeyOutcome::Stop;
            return false;
        }
        // The division drops the remainder: a quarter note of 501 ms gives 125. A resolution
        // already filled in is left alone.
        ws.work.settings.resolution = toText(quarter / 4);
    }
    // A list holding only its start row is kept: the new note follows it either way.
    if (holdsUnanalysedCapture(melody)) {
        melody.clear();
    }
    if (melody.empty()) {
        melody.append(MelodyRow::startRow());
    }
    outcome = KeyOutcome::Consumed;
    return true;
}

// y: a rest after the selected row, or after the last when none is selected. In a list
// without notes it starts the melody as note entry does.
void enterRest(Workspace& ws, int sel, KeyOutcome& outcome) {
    outcome = KeyOutcome::Consumed;
    // A start row on its own also counts as awaiting analysis, so the size test lets y begin a
    // melody there instead of being refused.
    if (ws.melody.size() >= 2 && refusedBeforeAnalysis(ws)) {
        return;
    }
    // When no tempo is known, startEntry changes the outcome from Consumed to Stop.
    if (ws.melody.size() < 2 && !startEntry(ws, outcome)) {
        return;
    }
    insertRest(ws, sel >= 0 ? sel : ws.melody.lastRow());
}

void toggleSelectedRest(Workspace& ws, int sel) {
    if (sel <= 0 || sel > ws.melody.lastRow() || refusedBeforeAnalysis(ws)) {
        return;
    }
    toggleRest(ws, sel);
}

}  // namespace

void enterNote(Workspace& ws, int length, KeyOutcome& outcome) {
    if (!startEntry(ws, outcome)) {
        return;
    }
    MelodyList& melody = ws.melody;
    // A note that exactly fills kTenBars is still accepted.
    if (int64_t{totalLength(melody)} + length > kTenBars) {
        ws.dialogs.showMessage(kBeyondTenBarsMessage);
        return;
    }
    melody.append(MelodyRow::enteredNote(length));
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    ws.markChanged();
}

void forgetCopyRows(Workspace& ws) {
    ws.view.status.notice.clear();
    ws.list.copySourceRow = -1;
    ws.list.copyTargetRow = -1;
}

void copyBlock(Workspace& ws) {
    MelodyList& melody = ws.melody;
    const int source = ws.list.copySourceRow;
    const int target = ws.list.copyTargetRow;
    // With source 2 and target 5, rows 2 to 4 go to rows 5 to 7. If the list ends at row 6, only
    // rows 2 and 3 are copied. The source must come before the target, so the block never reads a
    // row it has written.
    for (int n = 0;; ++n) {
        MelodyRow row = melody.row(target + n);
        const MelodyRow& from = melody.row(source + n);
        // The target rows keep their other fields, such as Timing, and their marks.
        for (Field f : {Field::Length, Field::Octave, Field::PitchName, Field::NoteNumber}) {
            row[f] = from[f];
        }
        melody.setRow(target + n, std::move(row));
        if (source + n + 1 == target || target + n == melody.lastRow()) {
            break;
        }
    }
    forgetCopyRows(ws);
    ws.markChanged();
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
}

void listKey(Workspace& ws, char16_t ch, KeyOutcome& outcome) {
    if (const int length = noteEntryLength(ch); length > 0) {
        enterNote(ws, length, outcome);
        return;
    }
    const int sel = ws.view.selectedRow;
    if (ch == u'y') {
        enterRest(ws, sel, outcome);
        return;
    }
    // Other characters leave `outcome` as it came, so later stages can still look at them.
    if (std::u16string_view(u"l[]ftiku").find(ch) == std::u16string_view::npos) {
        return;
    }
    outcome = KeyOutcome::Consumed;
    switch (ch) {
        case u'l':
            showInBarRoll(ws, sel);
            break;
        case u'[':
            moveUp(ws, sel);
            break;
        case u']':
            moveDown(ws, sel);
            break;
        case u'f':
            chooseCopySource(ws, sel);
            break;
        case u't':
            copyToSelection(ws, sel);
            break;
        case u'i':
            // Only a request is set here, and a refusal also withdraws an earlier one.
            ws.view.transposeMenuRequested = !refusedBeforeAnalysis(ws);
            break;
        case u'u':
            toggleSelectedRest(ws, sel);
            break;
        default:  // k
            toggleMark(ws, sel);
            break;
    }
}

}  // namespace kavrel
