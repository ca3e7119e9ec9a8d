#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/OutputError.h"
#include "output/ShortMessage.h"

namespace kavrel {

// The system's MIDI input ports that accept our messages: the ALSA sequencer's, then the JACK
// server's. An API that is not there (no /dev/snd, no JACK server) just offers no port.
class SystemMidiPorts {
  public:
    SystemMidiPorts();
    ~SystemMidiPorts();
    SystemMidiPorts(const SystemMidiPorts&) = delete;
    SystemMidiPorts& operator=(const SystemMidiPorts&) = delete;

    // Every port by its own name, ALSA's first.
    std::vector<std::string> names();
    // Connects to the port of that name; nothing on success, otherwise what failed with
    // RtMidi's text.
    std::optional<OutputError> open(const std::string& name);
    // Nothing when RtMidi took the message, otherwise what failed with its text.
    std::optional<OutputError> send(const ShortMessage& message);
    // All notes off and all sound off on every channel.
    void silence();
    void close();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace kavrel
