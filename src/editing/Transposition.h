#pragma once

#include <cstdint>
#include <optional>

#include "../form/Workspace.h"

namespace kavrel {

// The preview sounds MIDI notes 0 to 127 only, so no semitone step may leave that range.
inline constexpr int32_t kLowestNote = 0;
inline constexpr int32_t kHighestNote = 127;

// The note a semitone step (+1 or -1) leads to, or nothing when the step would go beyond
// 0..127 (a note already outside the range may still move back towards it).
std::optional<int32_t> semitoneStep(int32_t note, int delta);

// The message that refuses a step beyond the range, for +1 or -1.
const char* semitoneLimitMessage(int delta);

// The accidental preference changed (by the user or by a recalled phrase): rename the notes.
void accidentalsChanged(Workspace& ws);

// "半音上げる"/"半音下げる": every note row but the rests a semitone up (+1) or down (-1),
// renamed with the current preference; sets the changed flag. Returns false when it did nothing: no
// note row, a note that would leave 0..127, or a note number that is not a number (which throws
// before any row is written).
bool transposeList(Workspace& ws, int delta);

}  // namespace kavrel
