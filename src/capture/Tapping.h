#pragma once

#include <cstdint>
#include <optional>

#include "../form/Workspace.h"

namespace kavrel {

// The most taps a Tempo-mode count takes before it asks for C.
inline constexpr uint32_t kTempoTapLimit = 200;

// A Ctrl key-down at `tick` (ms, 32-bit, wraps: the key's own time or the song's). A tap
// `afterJump` was heard in another pass of the song than the tap before it (the song went back
// to A or was sought, or the taps went from the key's time to the song's): no interval spans
// that jump, since nothing that was heard lies between the two.
struct Tap {
    uint32_t tick = 0;
    bool afterJump = false;
};

// What became of a tap.
enum class TapTaken {
    Recorded,
    Ignored,
    // A melody capture was kept where the tap after a jump would have started a new one.
    KeptCapture,
};

// A tempo tap in Tempo mode, a melody tap in Melody mode, nothing in SendMIDI mode. The mode
// is the mode radio group's.
TapTaken ctrlTap(Workspace& ws, Tap tap);

// Tempo mode: append a tap, and from the second tap on show the tempo and the quarter note.
// A melody in the list is emptied first, after the user agreed; otherwise the tap is ignored.
// A tap after a jump starts a new run of intervals: the tempo goes on from the ones before.
TapTaken tempoTap(Workspace& ws, Tap tap);

// Melody mode: protect a finished melody (a Yes empties it and the tap starts the next), discard
// a tempo list, then append a tap. A tap after
// a jump never joins the taps before it: it starts a new capture once the user agreed to let
// them go (a lone tap goes without asking).
TapTaken melodyTap(Workspace& ws, Tap tap);

// Average of the intervals among the last (up to) 16 rows, truncated; a row that starts a run
// of taps (after a jump) has none. Nothing without an interval.
std::optional<uint32_t> tempoAverage(const MelodyList& list);

}  // namespace kavrel
