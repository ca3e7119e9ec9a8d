#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/OutputError.h"
#include "output/ShortMessage.h"

namespace kavrel {

// Kavrel's own JACK client, with one MIDI output port connected to the chosen destination.
// Each message is written at the frame where it sounds one server period after it was sent,
// so notes keep the spacing of their sends instead of all starting a cycle together. The
// client is opened when first needed and kept for later listings and connections; it never
// starts a server.
// The window thread lists while the opener's thread connects. Between connect() and
// disconnect() one thread at a time sends; the server's process thread takes what was sent
// without locks.
class JackMidiClient {
  public:
    // Microseconds of the server's clock, which send() stamps each message with.
    using Clock = std::function<std::uint64_t()>;
    static std::uint64_t serverTime();  // jack_get_time()

    explicit JackMidiClient(Clock clock = serverTime);
    ~JackMidiClient();
    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

    // The full names of the server's MIDI ports that take messages; none when no server runs.
    std::vector<std::string> destinations();
    // Connects the output port to `destination`: PortGone when the server does not offer it
    // (or none runs), PortRefused with JACK's refusal otherwise.
    std::optional<OutputError> connect(const std::string& destination);
    bool connected() const;
    // Queues the message for the server's next cycles; PortGone once the destination has gone,
    // JackServerGone once the server has, SendFailed when the queue is full.
    std::optional<OutputError> send(const ShortMessage& message);
    // Hands over what is queued (as long as the server takes it), then leaves the server's
    // graph and frees the port; the client stays for the next listing.
    void disconnect();

    // How long after its send a message sounds: one period of the server; 0 when not
    // connected.
    std::uint64_t latencyUsecs() const;

  private:
    struct State;
    Clock clock_;
    std::unique_ptr<State> state_;
};

}  // namespace kavrel
