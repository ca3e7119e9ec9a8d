#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JackMidiClient.h"
#include "output/OutputError.h"
#include "output/ShortMessage.h"

namespace kavrel {

// The system's MIDI input ports that accept our messages: the ALSA sequencer's (through
// RtMidi), then the JACK server's (through Kavrel's own JACK client, which places each note at
// its moment inside the server's cycle). An API that is not there (no /dev/snd, no JACK
// server) just offers no port.
class SystemMidiPorts {
  public:
    SystemMidiPorts();
    ~SystemMidiPorts();
    SystemMidiPorts(const SystemMidiPorts&) = delete;
    SystemMidiPorts& operator=(const SystemMidiPorts&) = delete;

    // Every port by its own name, ALSA's first.
    std::vector<std::string> names();
    // Connects to the port of that name; nothing on success, otherwise what failed with the
    // library's text.
    std::optional<OutputError> open(const std::string& name);
    // Nothing when the message was taken, otherwise what failed with the library's text.
    std::optional<OutputError> send(const ShortMessage& message);
    // All notes off and all sound off on every channel.
    void silence();
    void close();

  private:
    struct AlsaConnection;
    std::unique_ptr<AlsaConnection> alsa_;
    JackMidiClient jack_;
};

}  // namespace kavrel
