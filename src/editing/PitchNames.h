#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "../model/MelodyList.h"

namespace kavrel {

struct PitchName {
    std::string octave;  // "4" for note 60
    std::string name;    // "C", "C#" or "Db", ...
};

// Octave and name of a MIDI note number; flats when `flats`, sharps otherwise.
// Octave = (note div 12) - 1, so B4 is 71 and C5 is 72.
PitchName pitchNameOf(int32_t noteNumber, bool flats);

// The accidental preference of the "半音表記" radio group: only "b優先" (item 0) means flats.
inline bool prefersFlats(int accidentalItem) {
    return accidentalItem == 0;
}

// The MIDI note (0–127) that `text` names as the list writes pitches ("C3", "f#4", "Bb2", "C-1",
// any case) or as a plain note number ("40"); nothing when it names none.
std::optional<int> noteNumberOf(std::string_view text);

// The pitch a row gets where it needs one and has none: octave "4", "C", note 60.
void setDefaultPitch(MelodyRow& row);

// Copies octave, pitch name and note number of row `from` into row `to`, as they stand.
void copyPitch(MelodyList& melody, int from, int to);

// Rewrites octave and pitch name of every note row (row 1 on, in order) from its note number;
// rests stay as they are.
// Does nothing with fewer than two rows; a note number that is not a number throws there.
void renameNoteRows(MelodyList& melody, bool flats);

}  // namespace kavrel
