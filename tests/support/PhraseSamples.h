#pragma once

#include "model/Workspace.h"

namespace kavrel::testing {

// The window of the work "sample": tempo 120, phrase "intro" with an eighth-note lead-in rest,
// sharps, and two notes, E4 of length 2 and G4 of length 3.
inline void fillSampleWork(Workspace& ws) {
    FormValues& f = ws.form;
    f.title = "sample";
    f.tempo = "120";
    f.quarterNoteMs = "500";
    f.minimumResolution = 0;
    f.minimumInterval = "502";
    f.resolution = "125";
    f.timeSignature = 1;
    f.minimumNote = 1;
    f.phraseName = "intro";
    f.leadInBoxes = {false, false, true, false};
    f.accidentals = 1;
    ws.melody.replaceAll({MelodyRow{{"5230015", "", "", "", "", "", ""}},
                          MelodyRow{{"5230517", "502", "200", "2", "4", "E", "64"}},
                          MelodyRow{{"5231263", "746", "297", "3", "4", "G", "67"}}});
}

}  // namespace kavrel::testing
