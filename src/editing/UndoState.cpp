/*
 * Copies the undoable parts of the workspace into an UndoState and writes such a state back.
 * Capturing hands on the earlier state's melody, guesses, bar roll and book, so that equal values
 * can be shared instead of stored again. Putting back compares the wanted state with the one being
 * left and writes the edits in which they differ; the fields outside the edits are written without
 * a comparison. A new edit needs a line in both functions, or undo leaves it as it is.
 */
#include "UndoState.h"

namespace kavrel {

namespace {

// Compares the two states with each other, not with `into`: with 4 in both states and 6 in the
// workspace, the 6 stays.
template <typename T>
void putBackIfChanged(T& into, const T& wanted, const T& other) {
    if (!(wanted == other)) {
        into = wanted;
    }
}

}  // namespace

UndoState captureUndoState(const Workspace& ws, const UndoState& previous) {
    const Presentation& view = ws.view;
    const UndoEdits& earlier = previous.edits;
    UndoState now;
    UndoEdits& edits = now.edits;
    edits.melody = {ws.melody.rows(), earlier.melody};
    edits.marks = ws.list.marks;
    edits.guesses = {ws.guesses, earlier.guesses};
    edits.copySourceRow = ws.list.copySourceRow;
    edits.stepCounter = ws.stepCounter;
    edits.minimumNote = ws.phrase.minimumNote;
    edits.leadInBoxes = ws.phrase.leadInBoxes;
    edits.accidentals = ws.phrase.accidentals;
    edits.phraseName = ws.phrase.name;
    edits.minimumInterval = ws.work.settings.minimumInterval;
    edits.resolution = ws.work.settings.resolution;
    edits.tempo = ws.work.settings.tempo;
    edits.quarterNoteMs = ws.work.settings.quarterNoteMs;
    edits.minimumResolution = ws.work.settings.minimumResolution;
    edits.timeSignature = ws.work.settings.timeSignature;
    edits.title = ws.work.settings.title;
    edits.barRollHeader = {view.barRoll.header, earlier.barRollHeader};
    edits.barRollBeats = view.barRoll.beatsPerBar;
    edits.barRollSteps = {view.barRoll.steps, earlier.barRollSteps};
    edits.book = BookSnapshot::of(ws.work.phrases, earlier.book);
    edits.openedFrom = ws.file.openedFrom;
    // From here on the values lie outside the edits. UndoHistory::record compares the edits alone,
    // so a moved selection makes no step of its own, though undo still brings it back.
    now.changed = ws.changed;
    now.unsaved = ws.file.unsaved;
    // Carried over because the workspace holds no such count; UndoHistory::record sets its own
    // afterwards.
    now.saves = previous.saves;
    now.selectedRow = view.selectedRow;
    now.selectedPhrase = view.selectedPhrase;
    now.barRollColumn = view.barRoll.currentColumn;
    now.copyTargetRow = ws.list.copyTargetRow;
    now.stepText = view.status.step;
    now.copyText = view.status.notice;
    return now;
}

void putBack(Workspace& ws, const UndoState& wanted, const UndoState& other) {
    Presentation& view = ws.view;
    const UndoEdits& want = wanted.edits;
    const UndoEdits& was = other.edits;
    if (!(want.melody == was.melody)) {
        ws.melody.replaceAll(want.melody.values());
    }
    if (!(want.book == was.book)) {
        want.book.restoreInto(ws.work.phrases);
    }
    if (!(want.barRollHeader == was.barRollHeader)) {
        view.barRoll.header = *want.barRollHeader;
    }
    if (!(want.barRollSteps == was.barRollSteps)) {
        view.barRoll.steps = *want.barRollSteps;
    }
    putBackIfChanged(view.barRoll.beatsPerBar, want.barRollBeats, was.barRollBeats);
    putBackIfChanged(ws.file.openedFrom, want.openedFrom, was.openedFrom);
    putBackIfChanged(ws.list.marks, want.marks, was.marks);
    if (!(want.guesses == was.guesses)) {
        ws.guesses = *want.guesses;
    }
    putBackIfChanged(ws.list.copySourceRow, want.copySourceRow, was.copySourceRow);
    putBackIfChanged(ws.stepCounter, want.stepCounter, was.stepCounter);
    putBackIfChanged(ws.phrase.minimumNote, want.minimumNote, was.minimumNote);
    putBackIfChanged(ws.phrase.leadInBoxes, want.leadInBoxes, was.leadInBoxes);
    putBackIfChanged(ws.phrase.accidentals, want.accidentals, was.accidentals);
    putBackIfChanged(ws.phrase.name, want.phraseName, was.phraseName);
    putBackIfChanged(ws.work.settings.minimumInterval, want.minimumInterval, was.minimumInterval);
    putBackIfChanged(ws.work.settings.resolution, want.resolution, was.resolution);
    putBackIfChanged(ws.work.settings.tempo, want.tempo, was.tempo);
    putBackIfChanged(ws.work.settings.quarterNoteMs, want.quarterNoteMs, was.quarterNoteMs);
    putBackIfChanged(ws.work.settings.minimumResolution, want.minimumResolution,
                     was.minimumResolution);
    putBackIfChanged(ws.work.settings.timeSignature, want.timeSignature, was.timeSignature);
    putBackIfChanged(ws.work.settings.title, want.title, was.title);
    // The state's unsaved flag is not written here: UndoHistory::restore works it out after this
    // call, since the phrase file may have been written in between.
    ws.changed = wanted.changed;
    view.selectedRow = wanted.selectedRow;
    // No scroll position is captured, so the list scrolls to the restored selection.
    view.scrollToRow = wanted.selectedRow;
    view.selectedPhrase = wanted.selectedPhrase;
    view.barRoll.currentColumn = wanted.barRollColumn;
    ws.list.copyTargetRow = wanted.copyTargetRow;
    view.status.step = wanted.stepText;
    view.status.notice = wanted.copyText;
}

}  // namespace kavrel
