#pragma once

#include "../output/OutputState.h"
#include "FormValues.h"
#include "MelodyList.h"
#include "PhraseSettings.h"
#include "SharedState.h"
#include "UserDialogs.h"
#include "Work.h"

namespace kavrel {

// The state every handler works on: the melody, the shared flags, the window's values and
// the way to talk to the user.
struct Workspace {
    explicit Workspace(UserDialogs& d) : dialogs(d) {}

    MelodyList melody;
    SharedState state;
    FormValues form;
    Work work;
    PhraseSettings phrase;
    UserDialogs& dialogs;
    OutputState output;  // last: a sounding preview ends before the rest goes

    void markChanged() { state.changed = true; }
    void showStep() { form.status[0] = "Step " + std::to_string(state.stepCounter); }
};

}  // namespace kavrel
