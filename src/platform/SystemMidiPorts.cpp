#include "SystemMidiPorts.h"

#include <rtmidi/RtMidi.h>

#include <filesystem>
#include <system_error>

namespace kavrel {

namespace {

const char* const kClientName = "Kavrel";

// RtMidi reports through this callback once it is made; only the last text is kept.
void keepRtMidiError(RtMidiError::Type, const std::string& text, void* userData) {
    *static_cast<std::string*>(userData) = text;
}

// An ALSA sequencer output client, or nothing where the sequencer cannot be used here.
std::unique_ptr<RtMidiOut> makeAlsaClient(std::string* errorSink) {
    std::error_code missing;
    if (!std::filesystem::exists("/dev/snd/seq", missing)) {
        return nullptr;  // no sequencer: spare the user ALSA's complaint on every look
    }
    try {
        auto client = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kClientName);
        client->setErrorCallback(keepRtMidiError, errorSink);
        return client;
    } catch (const RtMidiError&) {
        return nullptr;  // e.g. no access to the ALSA sequencer
    }
}

}  // namespace

struct SystemMidiPorts::AlsaConnection {
    std::string name;
    std::string lastError;
    std::unique_ptr<RtMidiOut> client;
};

SystemMidiPorts::SystemMidiPorts() = default;
SystemMidiPorts::~SystemMidiPorts() {
    close();
}

std::vector<std::string> SystemMidiPorts::names() {
    std::vector<std::string> result;
    std::string ignored;
    if (auto client = makeAlsaClient(&ignored)) {
        const unsigned int count = client->getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            std::string name = client->getPortName(i);
            if (!name.empty()) {
                result.push_back(std::move(name));
            }
        }
    }
    for (std::string& name : jack_.destinations()) {
        result.push_back(std::move(name));
    }
    return result;
}

std::optional<OutputError> SystemMidiPorts::open(const std::string& name) {
    close();
    auto connection = std::make_unique<AlsaConnection>();
    connection->name = name;
    connection->client = makeAlsaClient(&connection->lastError);
    const unsigned int count = connection->client ? connection->client->getPortCount() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (connection->client->getPortName(i) != name) {
            continue;
        }
        connection->lastError.clear();
        connection->client->openPort(i, "output");
        if (!connection->client->isPortOpen()) {
            return OutputError{OutputError::Cause::PortRefused, name, connection->lastError};
        }
        alsa_ = std::move(connection);
        return std::nullopt;
    }
    return jack_.connect(name);
}

std::optional<OutputError> SystemMidiPorts::send(const ShortMessage& message) {
    if (!alsa_) {
        return jack_.send(message);  // nothing to do when no port is open
    }
    // RtMidi reports a failed send through the error callback, before sendMessage returns.
    alsa_->lastError.clear();
    const unsigned char bytes[3] = {message.status, message.data1, message.data2};
    alsa_->client->sendMessage(bytes, static_cast<size_t>(message.length()));
    if (alsa_->lastError.empty()) {
        return std::nullopt;
    }
    return OutputError{OutputError::Cause::SendFailed, alsa_->name, alsa_->lastError};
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
    if (alsa_) {
        alsa_->client->closePort();
        alsa_.reset();
    }
    jack_.disconnect();
}

}  // namespace kavrel
