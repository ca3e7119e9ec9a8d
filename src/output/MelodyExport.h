#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "../model/MelodyRow.h"
#include "StandardMidiFile.h"

namespace kavrel {

// A melody that cannot become a MIDI track; the message says which row and why.
class ExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The notes of a melody (row 0 is the start row) as a track starting at `startTick`: the
// lead-in rest first, then each note row for its length; a row whose note number is not a
// number from 0 to 127 is a rest of its length. A note row without a length throws
// ExportError, a length that is not a number ConversionError.
SmfTrack trackFromMelody(std::string name, const std::vector<MelodyRow>& rows, int leadInSixteenths,
                         uint32_t startTick = 0);

// Where a track ends: its start, lead-in rest and every length, in ticks.
uint32_t melodyEndTick(const std::vector<MelodyRow>& rows, int leadInSixteenths,
                       uint32_t startTick);

// Microseconds per quarter note from the quarter-note length in ms, or from the tempo in
// beats per minute when that is 0; 120 beats per minute when neither is known.
uint32_t microsPerQuarter(const std::string& quarterNoteMs, const std::string& tempo);

// The first tick of the bar at or after `tick`.
uint32_t nextBarStart(uint32_t tick, int beatsPerBar);

}  // namespace kavrel
