/*
 * Puts the working state back to a start at different depths: the bar roll, the melody with its
 * roll, the phrase being entered, or the whole work. The melody list and the roll that draws it
 * are emptied together, so neither shows notes the other lacks. Only clearListUnlessKept asks the
 * user here; newWork and newPhrase clear at once, so the question has to be answered before they
 * are called.
 */
#include "Resets.h"

namespace kavrel {

// Starts at column 1: column 0 is left as it is.
void clearBarRollSteps(Presentation& view) {
    for (int c = 1; c < BarRollCells::kColumns; ++c) {
        view.barRoll.steps[c].clear();
    }
}

void clearMelody(Workspace& ws) {
    ws.melody.clear();
    clearBarRollSteps(ws.view);
}

bool userAgreesToClear(Workspace& ws) {
    return ws.dialogs.askYesNo("クリアしていいですか？", UserDialogs::Default::No);
}

bool clearListUnlessKept(Workspace& ws) {
    const bool changedMelody = !ws.melody.holdsTempoTaps() && ws.changed;
    // The question comes last, so an empty, unchanged or tempo-tap list is cleared without a
    // dialog.
    if (!ws.melody.empty() && changedMelody && !userAgreesToClear(ws)) {
        return false;
    }
    clearMelody(ws);
    return true;
}

void newWork(Workspace& ws) {
    Presentation& view = ws.view;
    ws.melody.clear();
    ws.work.settings.tempo = "0";
    ws.work.settings.quarterNoteMs = "0";
    ws.work.settings.resolution.clear();
    ws.work.settings.minimumInterval.clear();
    ws.stepCounter = 0;
    ws.showStep();
    ws.phrase.minimumNote = NoteValue::Sixteenth;
    ws.work.settings.minimumResolution = NoteValue::Sixteenth;
    view.mode = kTempoPage;
    // The page being left has to be read before the next line overwrites it.
    ws.view.previousPage = ws.view.currentPage;
    ws.view.currentPage = kTempoPage;
    view.page = kTempoPage;
    ws.work.settings.title.clear();
    ws.phrase.name.clear();
    clearBarRollSteps(view);
    ws.work.phrases.clear();
    // The phrase book is empty now, so no index into it may stay selected.
    view.selectedPhrase = -1;
    ws.phrase.leadInBoxes = {};
    ws.changed = false;
    ws.file.openedFrom = {};
}

void newPhrase(Workspace& ws) {
    Presentation& view = ws.view;
    if (view.mode == kTempoPage) {
        // The count starts again: the tempo it measured goes with its taps, or "テンポで解析"
        // would go on measuring by a tempo the list no longer shows.
        ws.melody.clear();
        ws.stepCounter = 0;
        ws.showStep();
        ws.work.settings.tempo = "0";
        ws.work.settings.quarterNoteMs = "0";
        clearBarRollSteps(view);
    } else if (view.mode == kMelodyPage) {
        ws.melody.clear();
        ws.stepCounter = 0;
        ws.showStep();
        ws.phrase.name.clear();
        clearBarRollSteps(view);
    }
    ws.phrase.leadInBoxes = {};
    ws.changed = false;
    ws.list.marks.clearAll();
}

}  // namespace kavrel
