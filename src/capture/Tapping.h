#pragma once

#include <cstdint>

#include "../form/Workspace.h"

namespace kavrel {

// The most taps a Tempo-mode count takes before it asks for C.
inline constexpr uint32_t kTempoTapLimit = 200;

// A Ctrl key-down at tick count `tick` (ms, 32-bit, wraps): a tempo tap in Tempo mode, a
// melody tap in Melody mode, nothing in SendMIDI mode. The mode is the mode radio group's.
void ctrlTap(Workspace& ws, uint32_t tick);

// Tempo mode: append a tap, and from the second tap on show the tempo and the quarter note.
// A melody in the list is emptied first, after the user agreed; otherwise the tap is ignored.
void tempoTap(Workspace& ws, uint32_t tick);

// Melody mode: protect a finished melody, discard a tempo list, then append a tap.
void melodyTap(Workspace& ws, uint32_t tick);

// Average of the intervals of the last (up to) 16 note rows, truncated, in unsigned 32-bit
// arithmetic. Needs two rows or more.
uint32_t tempoAverage(const MelodyList& list);

}  // namespace kavrel
