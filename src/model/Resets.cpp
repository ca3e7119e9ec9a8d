/*
 * Resets parts of the shared workspace, from the bar roll's steps up to the whole work. newWork
 * and newPhrase clear without asking, while clearListUnlessKept may ask first and reports whether
 * it cleared.
 */
#include "Resets.h"

namespace kavrel {

void clearBarRollSteps(FormValues& form) {
    // Starts at 1 because column 0 is no step; the header row stays.
    for (int c = 1; c < BarRollCells::kColumns; ++c) {
        form.barRoll.steps[c].clear();
    }
}

void clearMelody(Workspace& ws) {
    ws.melody.clear();
    clearBarRollSteps(ws.form);
}

bool userAgreesToClear(Workspace& ws) {
    return ws.dialogs.askYesNo("クリアしていいですか？", UserDialogs::Default::No);
}

bool clearListUnlessKept(Workspace& ws) {
    const bool changedMelody = !ws.melody.holdsTempoTaps() && ws.state.changed;
    // The question comes last in the condition, so it appears only for a changed melody that has
    // rows; tempo taps go without asking.
    if (!ws.melody.empty() && changedMelody && !userAgreesToClear(ws)) {
        return false;
    }
    clearMelody(ws);
    return true;
}

void newWork(Workspace& ws) {
    FormValues& form = ws.form;
    ws.melody.clear();
    ws.work.settings.tempo = "0";
    ws.work.settings.quarterNoteMs = "0";
    ws.work.settings.resolution.clear();
    ws.work.settings.minimumInterval.clear();
    ws.state.stepCounter = 0;
    ws.showStep();
    ws.phrase.minimumNote = 0;
    ws.work.settings.minimumResolution = 0;
    form.mode = kTempoPage;
    // Must run before currentPage is overwritten, or the page left would be lost.
    ws.state.previousPage = ws.state.currentPage;
    ws.state.currentPage = kTempoPage;
    form.page = kTempoPage;
    ws.work.settings.title.clear();
    ws.phrase.name.clear();
    clearBarRollSteps(form);
    ws.work.phrases.clear();
    form.selectedPhrase = -1;
    ws.phrase.leadInBoxes = {};
    ws.state.changed = false;
    ws.state.openedFrom = {};
}

void newPhrase(Workspace& ws) {
    FormValues& form = ws.form;
    // The mode decides how much goes: the phrase name only on the Melody page, and on the sendMIDI
    // page the melody stays.
    if (form.mode == kTempoPage) {
        ws.melody.clear();
        ws.state.stepCounter = 0;
        clearBarRollSteps(form);
    } else if (form.mode == kMelodyPage) {
        ws.melody.clear();
        ws.state.stepCounter = 0;
        ws.showStep();
        ws.phrase.name.clear();
        clearBarRollSteps(form);
    }
    ws.phrase.leadInBoxes = {};
    ws.state.changed = false;
    ws.state.marks.clearAll();
}

}  // namespace kavrel
