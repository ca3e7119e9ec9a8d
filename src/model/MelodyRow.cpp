/*
 * Builds the rows that are entered rather than tapped, and fixes what counts as a rest.
 */
#include "MelodyRow.h"

#include "DecimalText.h"

namespace kavrel {

const char* fieldName(Field f) {
    const char* const names[kFieldCount] = {"タイミング", "間隔", "補正値", "音符長",
                                            "オクターブ", "音階", "note"};
    return names[static_cast<std::size_t>(f)];
}

MelodyRow MelodyRow::enteredNote(int lengthInSixteenths) {
    return MelodyRow{{"0", "0", "0", toText(lengthInSixteenths), "4", "C", "60"}};
}

MelodyRow MelodyRow::enteredRest(int lengthInSixteenths) {
    MelodyRow row = enteredNote(lengthInSixteenths);
    makeRest(row);
    return row;
}

MelodyRow MelodyRow::startRow() {
    // The interval is empty, not kNoInterval, so a list beginning with this row does not pass for
    // tempo taps in holdsTempoTaps.
    return MelodyRow{{"0", "", "", "", "", "", ""}};
}

bool isRest(const MelodyRow& row) {
    // Both tests are needed: a start row has no note number either, but its pitch name is empty.
    return row[Field::NoteNumber].empty() && row[Field::PitchName] == kRestName;
}

void makeRest(MelodyRow& row) {
    row[Field::Octave] = kRestOctave;
    row[Field::PitchName] = kRestName;
    row[Field::NoteNumber].clear();
}

}  // namespace kavrel
