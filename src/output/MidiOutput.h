#pragma once

#include <string>

#include "ShortMessage.h"

namespace kavrel {

// The system's MIDI output as the preview and the test note use it. The window thread opens
// and closes it; between the two, one player thread at a time sends.
class MidiOutput {
  public:
    virtual ~MidiOutput() = default;

    // How many outputs the system offers right now.
    virtual int deviceCount() = 0;
    // Opens the default output: 0 on success, otherwise a code that errorText explains.
    virtual int openDefault() = 0;
    // The system's text for the code of a failed open.
    virtual std::string errorText(int code) = 0;
    virtual void send(const ShortMessage& message) = 0;
    // Silences every sounding note.
    virtual void reset() = 0;
    virtual void close() = 0;
};

}  // namespace kavrel
