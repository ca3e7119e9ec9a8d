#pragma once

#include <optional>

#include "MidiOutput.h"

namespace kavrel {

// The output as the commands use it. It is opened on the opener's thread and stays open while
// the same output is chosen. While it is not open every send is skipped, so a command runs
// silently when there was no destination to open.
class MidiPort {
  public:
    void setOutput(MidiOutput* output) { output_ = output; }
    MidiOutput* output() const { return output_; }

    // Opens the output and sends the program change. A failed open or program change leaves
    // the port closed.
    PortOpened open();
    // Nothing when the message went out or was skipped, otherwise what failed.
    std::optional<OutputError> send(const ShortMessage& message);
    // Reset, then close; nothing when the port is not open.
    void close();

    bool isOpen() const { return open_; }

  private:
    MidiOutput* output_ = nullptr;
    bool open_ = false;
};

}  // namespace kavrel
