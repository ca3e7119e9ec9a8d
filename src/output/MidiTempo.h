#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "../model/WorkSettings.h"

namespace kavrel {

// The tempo the Tempo page shows: the MIDI file's tempo (microsPerQuarter) in beats per
// minute, rounded to the nearest as a notation program reads the file: a quarter note of
// 496 ms is written as 496000 µs and shown as 121. With no quarter-note length the stored
// tempo as it is ("0" before any was measured).
std::string shownTempo(const WorkSettings& work);

// Whole bars before the melody that last as long as the song plays before it, at a tempo of
// their own: the file lines up with the song in another program, and the melody still starts
// on a bar line at its own tempo.
struct SongLeadIn {
    uint32_t ticks = 0;
    uint32_t microsPerQuarter = 0;
};

// The bars for `beforeMs` of the song (the first note's song time less what the lead-in rest
// takes) at `microsPerQuarter`: as many as fit at about the melody's tempo, one at least.
// Nothing when there is no time before the melody.
std::optional<SongLeadIn> songLeadIn(double beforeMs, uint32_t microsPerQuarter, int beatsPerBar);

}  // namespace kavrel
