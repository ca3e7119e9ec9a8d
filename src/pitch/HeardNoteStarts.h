#pragma once

#include <vector>

#include "pitch/PitchActivations.h"

namespace kavrel {

struct HeardNoteStartOptions {
    // The melody's range in MIDI notes: the attacks of a bass or a cymbal outside it do not count.
    int lowestNote = 48;
    int highestNote = 84;
    // How far a note may start before its tap and after it: people tap late more often than
    // early, by up to about 150 ms.
    double lateMs = 150;
    double earlyMs = 80;
    // An attack weaker than this (an onset of a pitch that goes on sounding) leaves the tap where
    // it is: a legato change of pitch, or nothing sounding.
    double minAttack = 0.3;
    // How much an attack at the far end of the reach, either way, counts less than one at the
    // tap.
    double farShare = 0.3;
};

// Where each tapped note starts as the note model hears it: the strongest attack of a pitch in
// the range that goes on sounding, within reach of the tap and no further than halfway to the
// taps on either side; the tap itself where no attack stands out. `taps` in ms, increasing.
std::vector<double> heardNoteStarts(const PitchActivations& activations,
                                    const std::vector<double>& taps,
                                    const HeardNoteStartOptions& options = {});

}  // namespace kavrel
