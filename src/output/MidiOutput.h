#pragma once

#include <optional>

#include "OutputError.h"
#include "ShortMessage.h"

namespace kavrel {

// The system's MIDI output as the preview and the test note use it. The window thread opens
// and closes it; between the two, one player thread at a time sends.
class MidiOutput {
  public:
    virtual ~MidiOutput() = default;

    // How many outputs the system offers right now.
    virtual int deviceCount() = 0;
    // Opens the output chosen for the preview: nothing on success, otherwise what failed.
    virtual std::optional<OutputError> openDefault() = 0;
    // Nothing when the message went out, otherwise what failed.
    virtual std::optional<OutputError> send(const ShortMessage& message) = 0;
    // Silences every sounding note.
    virtual void reset() = 0;
    virtual void close() = 0;
};

}  // namespace kavrel
