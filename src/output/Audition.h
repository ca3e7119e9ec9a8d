#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../form/Workspace.h"

namespace kavrel {

// The longest an audition sounds: long enough to hear the pitch, short enough to go on.
inline constexpr int64_t kAuditionMaxMs = 600;

// The note-number column of the melody as it was before a key.
using PitchColumn = std::vector<std::string>;
PitchColumn pitchColumn(const MelodyList& melody);

// The note row a key changed the pitch of: `keyRow` (the selected row) when its pitch
// changed, else the first row whose pitch changed or that was added; -1 when none.
int changedPitchRow(const PitchColumn& before, const MelodyList& after, int keyRow);

// How long a note of `length` sixteenths sounds at `resolution` ms a sixteenth, at most
// kAuditionMaxMs; kAuditionMaxMs when either is not a positive number.
int64_t auditionMs(const std::string& length, const std::string& resolution);

// After a key: when "音で確認" is on, sounds the note whose pitch the key changed (a note
// number outside 0 to 127 or none sounds nothing).
void auditionChangedPitch(Workspace& ws, const PitchColumn& before);

}  // namespace kavrel
