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

// The last tick a track may reach. A delta time is a variable-length number of at most four
// bytes (0x0FFFFFFF); with every event between tick 0 and this, no delta can be longer.
// 268,435,455 ticks are 2,236,962 sixteenths, some 9 hours at 120 beats per minute.
inline constexpr uint32_t kMaxMidiTick = 0x0FFFFFFF;

// The notes of a melody (row 0 is the start row) as a track starting at `startTick`: the
// lead-in rest first, then each note row for its length; a row with an empty note number is a
// rest of its length, and the track ends after the last row, a rest included. Throws ExportError
// naming the row for what the file cannot hold: a row without a length, a length that is not a
// whole number of 0 or more, a note number that is not a number from 0 to 127, or a melody that
// would end beyond kMaxMidiTick.
SmfTrack trackFromMelody(std::string name, const std::vector<MelodyRow>& rows, int leadInSixteenths,
                         uint32_t startTick = 0);

// Where a track ends: its start, lead-in rest and every length, in ticks. Throws ExportError
// as trackFromMelody does for the lengths.
uint32_t melodyEndTick(const std::vector<MelodyRow>& rows, int leadInSixteenths,
                       uint32_t startTick);

// Microseconds per quarter note from the quarter-note length in ms, or from the tempo in
// beats per minute when that is 0; 120 beats per minute when neither is known.
uint32_t microsPerQuarter(const std::string& quarterNoteMs, const std::string& tempo);

// The first tick of the bar at or after `tick`.
uint32_t nextBarStart(uint32_t tick, int beatsPerBar);

}  // namespace kavrel
