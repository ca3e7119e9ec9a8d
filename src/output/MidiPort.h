#pragma once

#include <optional>
#include <stdexcept>

#include "../model/UserDialogs.h"
#include "MidiOutput.h"

namespace kavrel {

// Opening the MIDI output failed; the text is the message for the user.
class MidiOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The output as the commands use it: opened at the start of a preview or test, closed at
// its end. With no device counted every send is skipped, so the command runs silently.
class MidiPort {
  public:
    void setOutput(MidiOutput* output) { output_ = output; }
    MidiOutput* output() const { return output_; }

    // Counts the devices; with none shows "iMidiDev=0" and leaves the port closed. After a
    // good open the program change goes out. A failed open or program change throws
    // MidiOpenError with the message for the user, and leaves the port closed.
    void open(UserDialogs& dialogs);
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
