#pragma once

#include <string>

namespace kavrel {

// How the melody's keys go to the outside sequencer: its window (handle and title as typed or
// found), the bar the keys start at and the time between two keys.
struct KeySendingSettings {
    std::string targetHandle;
    std::string targetTitle;
    std::string startBar = "1";
    std::string keyTiming = "100";  // ms
    // "MIDI保存" keeps the song's time before the first note, so that the file lines up with
    // the song (a melody tapped against it only).
    bool midiFromSongStart = false;
};

}  // namespace kavrel
