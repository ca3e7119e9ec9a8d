#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../form/Workspace.h"
#include "BookSnapshot.h"
#include "SharedValues.h"

namespace kavrel {

// What undo can take back: a handler that changed any of it made a step.
struct UndoEdits {
    using BarRollRow = std::array<std::string, BarRollCells::kColumns>;

    SharedList<MelodyRow> melody;
    RowMarks marks;
    SharedValue<PitchGuesses> guesses;
    int copySourceRow = -1;
    uint32_t stepCounter = 0;
    // The per-phrase settings, what a tap and the analysis write beside the list, and the work
    // settings a phrase file brings with its phrases.
    std::optional<NoteValue> minimumNote = NoteValue::Sixteenth;
    std::array<bool, 4> leadInBoxes{};
    int accidentals = 1;
    std::string phraseName;
    std::string minimumInterval;
    std::string resolution;
    std::string tempo;
    std::string quarterNoteMs;
    std::optional<NoteValue> minimumResolution = NoteValue::Sixteenth;
    std::optional<TimeSignature> timeSignature = TimeSignature::FourFour;
    std::string title;
    SharedValue<BarRollRow> barRollHeader;
    int barRollBeats = 4;  // the bar lines, which move with the header's label
    SharedValue<BarRollRow> barRollSteps;
    BookSnapshot book;
    IncompleteSource openedFrom;  // goes with the book: undoing an open forgets its source

    bool operator==(const UndoEdits&) const = default;
};

// One side of an undo step: the edits, the flags that follow them and where the user was.
struct UndoState {
    UndoEdits edits;
    bool changed = false;
    bool unsaved = false;
    int saves = 0;  // the phrase files written before this state was taken
    int selectedRow = -1;
    int selectedPhrase = -1;
    int barRollColumn = 1;
    int copyTargetRow = -1;  // only a block copy reads it, and a copy makes its own step
    std::string stepText;    // the step panel
    std::string copyText;    // the notice panel: the copy source
};

// The workspace's state now, sharing what `previous` holds unchanged.
UndoState captureUndoState(const Workspace& ws, const UndoState& previous);

// Undo and redo: puts back `wanted` where it differs from `other`, the other side of the same
// step, so an edit made since (a name typed, a box ticked) stays unless the step changed it
// too. The selection, the bar roll's cursor, the copy target, the status texts and the changed
// flag are always put back; the unsaved flag is the history's to set.
void putBack(Workspace& ws, const UndoState& wanted, const UndoState& other);

}  // namespace kavrel
