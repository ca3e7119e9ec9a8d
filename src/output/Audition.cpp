/*
 * Sounds the pitch that a key has just changed, found by comparing the note-number column from
 * before the key with the melody after it. pitchColumn has to be called before the key acts and
 * auditionChangedPitch afterwards; the latter picks a single row and passes its note and length to
 * auditionNote.
 */
#include "Audition.h"

#include <algorithm>

#include "../model/DecimalText.h"
#include "Preview.h"
#include "ShortMessage.h"

namespace kavrel {

namespace {

bool pitchChanged(const PitchColumn& before, const MelodyList& after, int row) {
    const auto index = static_cast<std::size_t>(row);
    // A row past the end of the old column counts as changed even if its note number is empty.
    return index >= before.size() || before[index] != after.field(row, Field::NoteNumber);
}

}  // namespace

PitchColumn pitchColumn(const MelodyList& melody) {
    PitchColumn column;
    column.reserve(static_cast<std::size_t>(melody.size()));
    for (const MelodyRow& row : melody.rows()) {
        column.push_back(row[Field::NoteNumber]);
    }
    return column;
}

int changedPitchRow(const PitchColumn& before, const MelodyList& after, int keyRow) {
    if (keyRow >= 1 && keyRow <= after.lastRow() && pitchChanged(before, after, keyRow)) {
        return keyRow;
    }
    for (int row = 1; row <= after.lastRow(); ++row) {
        if (pitchChanged(before, after, row)) {
            return row;
        }
    }
    return -1;
}

int64_t auditionMs(const std::string& length, const std::string& resolution) {
    try {
        // The product is taken in 64 bits so that two large values cannot overflow. Length 4 at
        // 120 gives 480 ms; length 8 gives 960, cut to 600.
        const int64_t ms = int64_t{toInt(length)} * toInt(resolution);
        return ms > 0 ? std::min(ms, kAuditionMaxMs) : kAuditionMaxMs;
    } catch (const ConversionError&) {
        return kAuditionMaxMs;
    }
}

void auditionChangedPitch(Workspace& ws, const PitchColumn& before) {
    if (!ws.view.audition) {
        return;
    }
    // With the focus elsewhere, -1 fails the range check and the search starts from row 1.
    const int keyRow = ws.view.focus == Focus::MelodyList ? ws.view.selectedRow : -1;
    const int row = changedPitchRow(before, ws.melody, keyRow);
    if (row < 0) {
        return;
    }
    std::optional<uint8_t> note;
    try {
        note = midiNote(toInt(ws.melody.field(row, Field::NoteNumber)));
    } catch (const ConversionError&) {
        return;  // no pitch (yet)
    }
    if (note) {
        auditionNote(ws, *note,
                     auditionMs(ws.melody.field(row, Field::Length), ws.work.settings.resolution));
    }
}

}  // namespace kavrel
