#pragma once

#include "form/Workspace.h"

namespace kavrel::testing {

// The window of the work "sample": tempo 120, phrase "intro" with an eighth-note lead-in rest,
// sharps, and two notes, E4 of length 2 and G4 of length 3.
inline void fillSampleWork(Workspace& ws) {
    WorkSettings& s = ws.work.settings;
    s.title = "sample";
    s.tempo = "120";
    s.quarterNoteMs = "500";
    s.minimumResolution = NoteValue::Sixteenth;
    s.minimumInterval = "502";
    s.resolution = "125";
    s.timeSignature = TimeSignature::FourFour;
    PhraseSettings& p = ws.phrase;
    p.minimumNote = NoteValue::Eighth;
    p.name = "intro";
    p.leadInBoxes = {false, false, true, false};
    p.accidentals = 1;
    ws.melody.replaceAll({MelodyRow{{"5230015", "", "", "", "", "", ""}},
                          MelodyRow{{"5230517", "502", "200", "2", "4", "E", "64"}},
                          MelodyRow{{"5231263", "746", "297", "3", "4", "G", "67"}}});
}

}  // namespace kavrel::testing
