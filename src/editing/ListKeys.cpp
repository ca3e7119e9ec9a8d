/*
 * Handles the non-character keys that act on the melody list. listKeyDown reads the selection and
 * the focus once, then works in three steps: the arrows and Delete need the Melody page and the
 * list's focus, F9 does not depend on which of the two has the focus, and F5, F7 and F8 need the
 * list's focus but no particular page. Of the local helpers only changeLength redraws the bar
 * roll, because the roll shows lengths and not pitches.
 */
#include "ListKeys.h"

#include "../model/DecimalText.h"
#include "../model/VirtualKey.h"
#include "AnalysisHint.h"
#include "BarRoll.h"
#include "PitchNames.h"
#include "RowRemoval.h"
#include "Transposition.h"

namespace kavrel {

namespace {

void changeLength(Workspace& ws, int row, int delta) {
    if (refusedBeforeAnalysis(ws)) {
        return;
    }
    const int32_t length = fieldInt(ws.melody, row, Field::Length);
    // Shortening needs at least 2 so that 1 remains; lengthening takes any length but 0.
    const bool allowed = delta > 0 ? length != 0 : length >= 2;
    if (!allowed) {
        return;
    }
    ws.melody.setField(row, Field::Length, toText(int64_t{length} + delta));
    ws.markChanged();
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
}

void switchFocus(Presentation& view) {
    view.focus = view.focus == Focus::MelodyList ? Focus::BarRoll : Focus::MelodyList;
}

void copyPitchFromAbove(Workspace& ws, int row) {
    if (ws.phrase.accidentals != 0 && ws.phrase.accidentals != 1) {
        ws.dialogs.showMessage("音名表記を選んでください");
        ws.view.focus = Focus::AccidentalGroup;
        return;
    }
    if (row == 0) {
        ws.dialogs.showMessage("ここでは操作できません");
        return;
    }
    if (row < 0 || refusedBeforeAnalysis(ws)) {
        return;
    }
    // The row above is the start row, which has no pitch to copy, so row 1 gets the default pitch,
    // note 60.
    if (row == 1) {
        MelodyRow first = ws.melody.row(row);
        setDefaultPitch(first);
        ws.melody.setRow(row, std::move(first));
        ws.dialogs.showMessage("copyできません");
        return;
    }
    copyPitch(ws.melody, row - 1, row);
    ws.markChanged();
}

void stepPitch(Workspace& ws, int row, int delta) {
    // The order of the tests matters: the row is read only once it is known to be above 0.
    if (row <= 0 || refusedBeforeAnalysis(ws) || isRest(ws.melody.row(row))) {
        return;  // the start row and the rests have no pitch
    }
    const auto note = semitoneStep(fieldInt(ws.melody, row, Field::NoteNumber), delta);
    if (!note) {
        ws.dialogs.showMessage(semitoneLimitMessage(delta));
        return;
    }
    // Number, octave and name are replaced together so that they keep agreeing: 60 raised by one
    // becomes 61, octave 4, "C#" or "Db" by the chosen notation.
    const PitchName pitch = pitchNameOf(*note, prefersFlats(ws.phrase.accidentals));
    MelodyRow changed = ws.melody.row(row);
    changed[Field::NoteNumber] = toText(*note);
    changed[Field::Octave] = pitch.octave;
    changed[Field::PitchName] = pitch.name;
    ws.melody.setRow(row, std::move(changed));
    ws.markChanged();
}

}  // namespace

void listKeyDown(Workspace& ws, int virtualKey) {
    Presentation& view = ws.view;
    const int row = view.selectedRow;
    const bool listFocused = view.focus == Focus::MelodyList;
    if (view.mode == kMelodyPage && listFocused) {
        if (row <= 0) {
            return;  // the start row, or none: no key of the list applies
        }
        if (virtualKey == kVkRight) {
            changeLength(ws, row, +1);
        } else if (virtualKey == kVkLeft) {
            changeLength(ws, row, -1);
        } else if (virtualKey == kVkDelete) {
            removeNoteRow(ws, row);
        }
    }
    if (virtualKey == kVkF9) {
        switchFocus(view);
    }
    if (!listFocused) {
        return;
    }
    switch (virtualKey) {
        case kVkF5:
            copyPitchFromAbove(ws, row);
            break;
        case kVkF8:
            stepPitch(ws, row, +1);
            break;
        case kVkF7:
            stepPitch(ws, row, -1);
            break;
        default:
            break;
    }
}

}  // namespace kavrel
