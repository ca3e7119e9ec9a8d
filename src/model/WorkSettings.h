#pragma once

#include <optional>
#include <string>

#include "NoteValue.h"
#include "TimeSignature.h"

namespace kavrel {

// The settings of the whole work: what a phrase file holds beside its phrases, and the folder
// its files go to.
struct WorkSettings {
    std::string title;
    std::string tempo = "0";          // beats per minute
    std::string quarterNoteMs = "0";  // the length of a quarter note, ms
    std::string minimumInterval;      // "min=", ms
    std::string resolution;           // "分解能=", ms per sixteenth
    std::optional<NoteValue> minimumResolution = NoteValue::Sixteenth;
    std::optional<TimeSignature> timeSignature = TimeSignature::FourFour;
    std::string filePath;  // the folder of the phrase file and the MIDI file
};

}  // namespace kavrel
