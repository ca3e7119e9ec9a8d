#pragma once

#include <optional>
#include <vector>

#include "pitch/PitchActivations.h"

namespace kavrel {

// A range of MIDI notes, both ends included.
struct NoteRange {
    int lowest = 0;
    int highest = 0;
    friend bool operator==(const NoteRange&, const NoteRange&) = default;
};

struct LineRangeOptions {
    // Where the line is looked for: from a low male voice's E2 up to the default's C6. Further
    // down, a backing's bass as loud as the line wins too many notes (bench_line_range).
    NoteRange searched{40, 84};
    // The line's ends are the notes this share in from either end of its sure first guesses, so
    // that a stray bass note or overtone does not stretch the range...
    double endShare = 0.05;
    // ... and the range reaches this many semitones beyond them, for the few notes left out.
    int margin = 2;
    // A note less sure than this (a chord's other note may lead as much) says nothing of where
    // the line lies.
    double minConfidence = 0.2;
    // With fewer notes heard clearly than this there is no line to go by.
    int minNotes = 4;
};

// The range of the line tapped at `taps` (ms of song time, increasing, as pitchCandidates takes
// them), read from the first guesses over the whole searched range, an overtone taken for the
// low note it comes from when that was heard as well: nothing when too few notes
// are sure. Within it, the overtones an octave or a twelfth above the line's low notes mostly
// fall outside the range and cannot be guessed.
std::optional<NoteRange> lineRangeOf(const PitchActivations& activations,
                                     const std::vector<double>& taps,
                                     const LineRangeOptions& options = {});

}  // namespace kavrel
