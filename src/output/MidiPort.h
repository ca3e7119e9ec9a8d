#pragma once

#include <optional>

#include "MidiOutput.h"

namespace kavrel {

// What opening the output came to.
struct PortOpened {
    enum class Result { Open, NoDevice, Failed };
    Result result = Result::Failed;
    OutputError failure;  // what failed, with Failed

    bool operator==(const PortOpened&) const = default;
};

// The output as the commands use it. It is opened on the opener's thread and stays open while
// the same output is chosen. With no device counted every send is skipped, so a command runs
// silently.
class MidiPort {
  public:
    void setOutput(MidiOutput* output) { output_ = output; }
    MidiOutput* output() const { return output_; }

    // Counts the devices and, when there is one, opens the output and sends the program
    // change. A failed open or program change leaves the port closed.
    PortOpened open();
    // Nothing when the message went out or was skipped, otherwise what failed.
    std::optional<OutputError> send(const ShortMessage& message);
    // Reset, then close; nothing when the port is not open.
    void close();

    int deviceCount() const { return deviceCount_; }
    bool isOpen() const { return open_; }

  private:
    MidiOutput* output_ = nullptr;
    int deviceCount_ = 0;
    bool open_ = false;
};

}  // namespace kavrel
