#pragma once

#include <stdexcept>

#include "../model/UserDialogs.h"
#include "MidiOutput.h"

namespace kavrel {

// Opening the MIDI output failed; the text is the system's own.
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

    // Counts the devices; with none shows "iMidiDev=0" and leaves the port closed. A failed
    // open throws MidiOpenError. After a good open the program change goes out.
    void open(UserDialogs& dialogs);
    void send(const ShortMessage& message);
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
