#pragma once

#include <cstdint>
#include <string>

#include "../editing/ListMarks.h"
#include "../model/KeySendingSettings.h"
#include "../model/MelodyList.h"
#include "../model/PhraseSettings.h"
#include "../model/Presentation.h"
#include "../model/UserDialogs.h"
#include "../model/Work.h"
#include "../model/WorkFileState.h"
#include "../output/KeyTarget.h"
#include "../output/OutputState.h"
#include "PitchGuesses.h"

namespace kavrel {

// The state of the window that the handlers work on: the work, the phrase being written and its
// melody, the list's marks, the key sending, what the window shows and the way to talk to the
// user.
struct Workspace {
    explicit Workspace(UserDialogs& d) : dialogs(d) {}

    MelodyList melody;
    Work work;
    WorkFileState file;
    PhraseSettings phrase;
    uint32_t stepCounter = 0;  // taps since the last new work / new phrase
    bool changed = false;      // the melody differs from what the phrase book last saw
    ListMarks list;
    PitchGuesses guesses;  // the pitches suggested from the song
    KeySendingSettings keySending;
    KeyTarget keyTarget;
    Presentation view;
    UserDialogs& dialogs;
    OutputState output;  // last: a sounding preview ends before the rest goes

    void markChanged() { changed = true; }
    void showStep() { view.status.step = "Step " + std::to_string(stepCounter); }
};

}  // namespace kavrel
