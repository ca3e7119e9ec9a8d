#pragma once

#include <vector>

#include "pitch/PitchActivations.h"

namespace kavrel {

struct PitchCandidateOptions {
    // The melody's range in MIDI notes (C3–C6): a bass or a cymbal outside it is never a guess.
    int lowestNote = 48;
    int highestNote = 84;
    // How far a note may start before its tap and after it, found from the attacks the note
    // model hears.
    double lateTapMs = 150;
    double earlyTapMs = 80;
    // The first part of a note's body (a scoop, a glide into it) counts this much at its start,
    // rising to full weight over this long, at most this share of the note.
    double wayInWeight = 0.3;
    double wayInMs = 120;
    double maxWayInShare = 0.4;
    // Left out at each end of a note, at most this share of it: the previous note's release and
    // the next one's attack spill over a tap or two either way.
    double trimMs = 30;
    double maxTrimShare = 0.25;
    // How much a pitch starting inside the note's first frames counts beside its sounding.
    double onsetWeight = 0.5;
    double onsetWindowMs = 60;
    // A pitch already sounding just before the note and not starting again at it is held into
    // it (a pad, the last note ringing on), and one sounding on past the next tap without
    // starting again there is held beyond it (a pad chord that began with the note): this share
    // of what sounds on either side is taken off.
    double heldPenalty = 0.8;
    double carriedPenalty = 0.8;
    double heldLookMs = 100;
    // An octave above or below a stronger pitch is mostly its overtone or undertone: what is
    // left after this share of the stronger one's score is taken off.
    double octavePenalty = 0.6;
    // The confidence is the first's lead over the second times this (a lead under 0.27 is
    // doubtful: under 0.4), or, if more, the first's level less this many times the second's.
    double leadScale = 1.5;
    double aloneShare = 2;
    // A note whose pitch centres on another of its candidates than the one its score puts
    // first is at most this sure: the two readings disagree.
    double disagreedConfidence = 0.3;
};

// A tapped note's likely pitches: up to three MIDI notes, the best first, then what a user would
// most likely pick instead (its octave among them when the model hears it), and how sure the
// first is (0–1: near 0 when nothing in the range sounds).
struct NoteCandidates {
    std::vector<int> notes;
    double confidence = 0;
};

// The candidates of each note in `taps` (ms of song time, increasing; note i runs from tap i to
// tap i + 1), read from `activations` (as activationsOf gives them for the whole song) inside
// each note only, from where its attack is heard near its tap to where the next one's is. A
// note with no frames of its own
// (past the end, or shorter than a frame) gets no candidates.
std::vector<NoteCandidates> pitchCandidates(const PitchActivations& activations,
                                            const std::vector<double>& taps,
                                            const PitchCandidateOptions& options = {});

}  // namespace kavrel
