#include "JackMidiClient.h"

#include "JackEventPlacement.h"
#include "JackProbe.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace kavrel {

namespace {

const char* const kClientName = "Kavrel";

// A message on its way to the process thread, stamped with the moment it was sent.
struct QueuedMessage {
    std::uint64_t sentUsecs = 0;
    unsigned char bytes[3] = {};
    unsigned char length = 0;
};

// Room for far more than a preview sends in a cycle (a reset sends 32 messages at once).
constexpr std::size_t kQueueMessages = 4096;

}  // namespace

struct JackMidiClient::State {
    // The client's handle and the port's lifetime: listings, connections and the process
    // thread's inputs are changed only while it is held and the client is inactive.
    std::mutex mutex;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* queue = nullptr;
    std::string destination;
    bool destinationGone = false;  // latched by send(): the app closes the port next

    // Senders among themselves: the ring buffer takes one writer at a time.
    std::mutex sendMutex;

    // Set by JACK's own threads.
    std::atomic<bool> serverGone{false};
    std::atomic<bool> portsUnregistered{false};
    std::atomic<std::uint64_t> latencyUsecs{0};
    std::atomic<std::uint64_t> cyclesDone{0};

    // The open client, opened again after its server went away; null when no server runs or
    // the port to a stopped server is still to be closed. Called with `mutex` held.
    jack_client_t* handle() {
        if (client && serverGone) {
            if (port) {
                return nullptr;
            }
            jack_client_close(client);
            client = nullptr;
        }
        if (!client) {
            keepJackQuiet();
            serverGone = false;
            client = jack_client_open(kClientName, JackNoStartServer, nullptr);
            if (client) {
                jack_set_process_callback(client, &State::process, this);
                jack_set_buffer_size_callback(client, &State::bufferSizeChanged, this);
                jack_set_port_registration_callback(client, &State::portRegistered, this);
                jack_on_shutdown(client, &State::shutDown, this);
            }
        }
        return client;
    }

    void updateLatency(jack_nframes_t frames) {
        const jack_nframes_t rate = jack_get_sample_rate(client);
        latencyUsecs = rate > 0 ? std::uint64_t{frames} * 1'000'000 / rate : 0;
    }

    // Leaves the graph before the port and the queue go, so that the process thread no longer
    // reads them. Called with `mutex` held.
    void release() {
        if (serverGone) {
            // The server's threads are gone; closing the client stops libjack's own.
            jack_client_close(client);
            client = nullptr;
        } else {
            jack_deactivate(client);
            jack_port_unregister(client, port);
        }
        jack_ringbuffer_free(queue);
        port = nullptr;
        queue = nullptr;
        latencyUsecs = 0;
    }

    // Waits until the process thread has taken what was queued and finished its cycle,
    // giving up after a few periods (a server that stopped processing).
    void drain() const {
        using namespace std::chrono;
        const auto giveUp =
            steady_clock::now() + 4 * microseconds(latencyUsecs.load()) + milliseconds(100);
        const auto waitWhile = [&](auto condition) {
            while (condition() && !serverGone && steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(milliseconds(1));
            }
        };
        waitWhile([this] { return jack_ringbuffer_read_space(queue) > 0; });
        const std::uint64_t cycles = cyclesDone;
        waitWhile([&] { return cyclesDone == cycles; });
    }

    // The server's real-time thread: no locks, no allocation.
    static int process(jack_nframes_t frames, void* self) {
        auto& state = *static_cast<State*>(self);
        void* buffer = jack_port_get_buffer(state.port, frames);
        jack_midi_clear_buffer(buffer);
        JackCycle cycle;
        cycle.frames = frames;
        cycle.processUsecs = jack_get_time();
        jack_nframes_t startFrame = 0;
        float periodUsecs = 0;
        if (jack_get_cycle_times(state.client, &startFrame, &cycle.startUsecs, &cycle.nextUsecs,
                                 &periodUsecs) != 0) {
            cycle.nextUsecs = cycle.startUsecs;  // no times yet: by order alone
        }
        const std::uint64_t latency = state.latencyUsecs.load(std::memory_order_relaxed);
        std::uint32_t earliest = 0;
        QueuedMessage message;
        while (jack_ringbuffer_read_space(state.queue) >= sizeof message) {
            jack_ringbuffer_peek(state.queue, reinterpret_cast<char*>(&message), sizeof message);
            const auto frame = frameInCycle(message.sentUsecs, latency, cycle, earliest);
            if (!frame || jack_midi_event_write(buffer, *frame, message.bytes, message.length)) {
                break;  // due in a later cycle, or this cycle's buffer is full
            }
            jack_ringbuffer_read_advance(state.queue, sizeof message);
            earliest = *frame;
        }
        state.cyclesDone.fetch_add(1, std::memory_order_release);
        return 0;
    }

    static int bufferSizeChanged(jack_nframes_t frames, void* self) {
        static_cast<State*>(self)->updateLatency(frames);
        return 0;
    }

    static void portRegistered(jack_port_id_t, int registered, void* self) {
        if (!registered) {
            static_cast<State*>(self)->portsUnregistered = true;
        }
    }

    static void shutDown(void* self) { static_cast<State*>(self)->serverGone = true; }
};

std::uint64_t JackMidiClient::serverTime() {
    return jack_get_time();
}

JackMidiClient::JackMidiClient(Clock clock)
    : clock_(std::move(clock)), state_(std::make_unique<State>()) {}

JackMidiClient::~JackMidiClient() {
    disconnect();
    std::lock_guard lock(state_->mutex);
    if (state_->client) {
        jack_client_close(state_->client);
    }
}

std::vector<std::string> JackMidiClient::destinations() {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> result;
    jack_client_t* client = state_->handle();
    if (!client) {
        return result;
    }
    if (const char** ports =
            jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
        for (const char** name = ports; *name; ++name) {
            result.emplace_back(*name);
        }
        jack_free(ports);
    }
    return result;
}

std::optional<OutputError> JackMidiClient::connect(const std::string& destination) {
    using Cause = OutputError::Cause;
    disconnect();
    State& state = *state_;
    std::lock_guard lock(state.mutex);
    jack_client_t* client = state.handle();
    if (!client || !jack_port_by_name(client, destination.c_str())) {
        return OutputError{Cause::PortGone, destination, {}};
    }
    state.port = jack_port_register(client, "output", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!state.port) {
        return OutputError{Cause::PortRefused, destination, "JACK did not register a MIDI port"};
    }
    state.queue = jack_ringbuffer_create(kQueueMessages * sizeof(QueuedMessage));
    jack_ringbuffer_mlock(state.queue);  // kept in memory where allowed
    state.updateLatency(jack_get_buffer_size(client));
    state.destination = destination;
    state.destinationGone = false;
    state.portsUnregistered = false;
    if (jack_activate(client) != 0) {
        jack_port_unregister(client, state.port);
        jack_ringbuffer_free(state.queue);
        state.port = nullptr;
        state.queue = nullptr;
        return OutputError{Cause::PortRefused, destination, "JACK did not activate the client"};
    }
    const int result = jack_connect(client, jack_port_name(state.port), destination.c_str());
    if (result != 0 && result != EEXIST) {
        state.release();
        return OutputError{Cause::PortRefused, destination, "JACK refused the connection"};
    }
    return std::nullopt;
}

bool JackMidiClient::connected() const {
    std::lock_guard lock(state_->mutex);
    return state_->port != nullptr;
}

std::optional<OutputError> JackMidiClient::send(const ShortMessage& message) {
    using Cause = OutputError::Cause;
    State& state = *state_;
    std::lock_guard lock(state.sendMutex);
    if (!state.queue) {
        return std::nullopt;
    }
    if (state.serverGone) {
        return OutputError{Cause::JackServerGone, state.destination, "the JACK server stopped"};
    }
    if (state.portsUnregistered.exchange(false) &&
        !jack_port_by_name(state.client, state.destination.c_str())) {
        state.destinationGone = true;
    }
    if (state.destinationGone) {
        return OutputError{Cause::PortGone, state.destination, {}};
    }
    QueuedMessage queued;
    queued.sentUsecs = clock_();
    queued.bytes[0] = message.status;
    queued.bytes[1] = message.data1;
    queued.bytes[2] = message.data2;
    queued.length = static_cast<unsigned char>(message.length());
    if (jack_ringbuffer_write_space(state.queue) < sizeof queued) {
        return OutputError{Cause::SendFailed, state.destination,
                           "the queue to the JACK server is full"};
    }
    jack_ringbuffer_write(state.queue, reinterpret_cast<const char*>(&queued), sizeof queued);
    return std::nullopt;
}

void JackMidiClient::disconnect() {
    State& state = *state_;
    if (!connected()) {
        return;
    }
    // Outside the lock: a listing meanwhile does not wait for the queue.
    state.drain();
    std::lock_guard lock(state.mutex);
    std::lock_guard sending(state.sendMutex);
    state.release();
}

std::uint64_t JackMidiClient::latencyUsecs() const {
    return state_->latencyUsecs;
}

}  // namespace kavrel
