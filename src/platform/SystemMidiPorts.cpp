#include "SystemMidiPorts.h"

#include "JackProbe.h"

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kavrel {

namespace {

const RtMidi::Api kApis[] = {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK};
const char* const kClientName = "Kavrel";

// RtMidi reports through this callback once it is made; only the last text is kept.
void keepRtMidiError(RtMidiError::Type, const std::string& text, void* userData) {
    *static_cast<std::string*>(userData) = text;
}

// An output client of one API, or nothing where that API cannot be used here. For JACK,
// `cycleMs` gets the server's cycle.
std::unique_ptr<RtMidiOut> makeClient(RtMidi::Api api, std::string* errorSink,
                                      double* cycleMs = nullptr) {
    std::error_code missing;
    if (api == RtMidi::LINUX_ALSA && !std::filesystem::exists("/dev/snd/seq", missing)) {
        return nullptr;  // no sequencer: spare the user ALSA's complaint on every look
    }
    if (api == RtMidi::UNIX_JACK) {
        const std::optional<double> cycle = jackCycleMs();
        if (!cycle) {
            return nullptr;  // likewise RtMidi's warning when no JACK server runs
        }
        if (cycleMs) {
            *cycleMs = *cycle;
        }
    }
    try {
        auto client = std::make_unique<RtMidiOut>(api, kClientName);
        client->setErrorCallback(keepRtMidiError, errorSink);
        return client;
    } catch (const RtMidiError&) {
        return nullptr;  // e.g. no access to the ALSA sequencer
    }
}

}  // namespace

struct SystemMidiPorts::Connection {
    std::string name;
    std::string lastError;
    std::unique_ptr<RtMidiOut> client;
    // A JACK port hands its messages over once per server cycle; closing it sooner drops the
    // last ones (a note off among them, leaving the note hanging).
    double drainMs = 0;
};

SystemMidiPorts::SystemMidiPorts() = default;
SystemMidiPorts::~SystemMidiPorts() {
    close();
}

std::vector<std::string> SystemMidiPorts::names() {
    std::vector<std::string> result;
    std::string ignored;
    for (RtMidi::Api api : kApis) {
        auto client = makeClient(api, &ignored);
        if (!client) {
            continue;
        }
        const unsigned int count = client->getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            std::string name = client->getPortName(i);
            if (!name.empty()) {
                result.push_back(std::move(name));
            }
        }
    }
    return result;
}

std::optional<OutputError> SystemMidiPorts::open(const std::string& name) {
    using Cause = OutputError::Cause;
    close();
    auto connection = std::make_unique<Connection>();
    connection->name = name;
    for (RtMidi::Api api : kApis) {
        double cycleMs = 0;
        connection->client = makeClient(api, &connection->lastError, &cycleMs);
        if (!connection->client) {
            continue;
        }
        const unsigned int count = connection->client->getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            if (connection->client->getPortName(i) != name) {
                continue;
            }
            connection->lastError.clear();
            connection->client->openPort(i, "output");
            if (!connection->client->isPortOpen()) {
                return OutputError{Cause::PortRefused, name, connection->lastError};
            }
            if (api == RtMidi::UNIX_JACK) {
                connection->drainMs = 2 * cycleMs + 1;
            }
            connection_ = std::move(connection);
            return std::nullopt;
        }
    }
    return OutputError{Cause::PortGone, name, {}};
}

std::optional<OutputError> SystemMidiPorts::send(const ShortMessage& message) {
    if (!connection_) {
        return std::nullopt;
    }
    // RtMidi reports a failed send through the error callback, before sendMessage returns.
    connection_->lastError.clear();
    const unsigned char bytes[3] = {message.status, message.data1, message.data2};
    connection_->client->sendMessage(bytes, static_cast<size_t>(message.length()));
    if (connection_->lastError.empty()) {
        return std::nullopt;
    }
    return OutputError{OutputError::Cause::SendFailed, connection_->name, connection_->lastError};
}

void SystemMidiPorts::silence() {
    constexpr unsigned char kAllSoundOff = 120;
    constexpr unsigned char kAllNotesOff = 123;
    // A port that stopped taking messages has nothing left sounding: failures do not matter.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        send({static_cast<uint8_t>(0xB0 | channel), kAllNotesOff, 0});
        send({static_cast<uint8_t>(0xB0 | channel), kAllSoundOff, 0});
    }
}

void SystemMidiPorts::close() {
    if (connection_) {
        std::this_thread::sleep_for(
            std::chrono::duration<double, std::milli>(connection_->drainMs));
        connection_->client->closePort();
        connection_.reset();
    }
}

}  // namespace kavrel
