#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../model/Ticks.h"

namespace kavrel {

// A melody as a Standard MIDI File sees it, in ticks of 480 per quarter note
// (120 per sixteenth, as the key sending counts).
struct SmfNote {
    uint32_t startTick = 0;
    uint32_t lengthTicks = 0;  // 1 or more
    uint8_t noteNumber = 60;   // 0 to 127
};

struct SmfTrack {
    std::string name;  // bytes of the track name, already in the file's text encoding
    std::vector<SmfNote> notes;
    uint32_t endTick = 0;  // the track ends here, or at its last note's end if that is later
};

struct SmfSong {
    uint32_t microsPerQuarter = 500000;  // tempo: 500000 is 120 beats per minute
    // Ticks from the start that go at a tempo of their own (the song before the melody); the
    // tempo above starts after them. None when 0.
    uint32_t leadInTicks = 0;
    uint32_t leadInMicrosPerQuarter = 0;
    int beatsPerBar = 4;  // time signature beats/4
    std::vector<SmfTrack> tracks;
    uint8_t channel = 0;  // 0 to 15
    uint8_t velocity = 100;
};

// The bytes of a format 1 file: a conductor track with the tempo (the lead-in's first, when there
// is one) and the time signature, then one track per melody with its name and its notes. A note
// or a track ending beyond tick 0x0FFFFFFF (whose delta time would take five bytes) throws
// std::length_error; trackFromMelody never makes one.
std::vector<uint8_t> writeStandardMidiFile(const SmfSong& song);

}  // namespace kavrel
