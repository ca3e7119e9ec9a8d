#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kavrel::testing {

// A JACK client of its own with one MIDI input port that records every message it receives
// with the frame it arrived at (the cycle's first frame plus the event's offset, as
// jack_midi_dump prints) and the cycle's times, to tell when it sounds.
class JackMidiReceiver {
  public:
    struct Arrival {
        std::uint32_t cycleFrame = 0;  // the first frame of the cycle it came in
        std::uint32_t offset = 0;      // its frame inside that cycle
        std::uint32_t cycleFrames = 0;
        std::uint64_t cycleUsecs = 0;  // when the cycle's first frame sounds
        std::uint64_t nextUsecs = 0;   // when the next cycle's first frame sounds
        unsigned char bytes[3] = {};
        std::size_t size = 0;

        std::uint32_t frame() const { return cycleFrame + offset; }
        // When it sounds, in the server's microseconds.
        double usecs() const {
            return static_cast<double>(cycleUsecs) +
                   static_cast<double>(offset) * static_cast<double>(nextUsecs - cycleUsecs) /
                       cycleFrames;
        }
        std::vector<unsigned char> message() const { return {bytes, bytes + size}; }
    };

    explicit JackMidiReceiver(const char* name, std::size_t capacity = 16384)
        : arrivals_(capacity) {
        client_ = jack_client_open(name, JackNoStartServer, nullptr);
        if (!client_) {
            return;
        }
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackMidiReceiver::process, this);
        if (!port_ || jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~JackMidiReceiver() { close(); }
    JackMidiReceiver(const JackMidiReceiver&) = delete;
    JackMidiReceiver& operator=(const JackMidiReceiver&) = delete;

    bool ready() const { return client_ != nullptr; }
    std::string portName() const { return client_ ? jack_port_name(port_) : std::string(); }
    std::uint32_t sampleRate() const { return jack_get_sample_rate(client_); }
    // Its port goes away with the client, as when the application that owned it quits.
    void close() {
        if (client_) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }

    std::size_t count() const { return count_.load(std::memory_order_acquire); }
    // Everything received so far, once `atLeast` messages have come or `giveUp` has passed.
    std::vector<Arrival> received(std::size_t atLeast,
                                  std::chrono::milliseconds giveUp = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + giveUp;
        while (count() < atLeast && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::size_t n = count();
        return {arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(n)};
    }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto& receiver = *static_cast<JackMidiReceiver*>(self);
        void* buffer = jack_port_get_buffer(receiver.port_, frames);
        jack_nframes_t cycleFrame = 0;
        jack_time_t cycleUsecs = 0;
        jack_time_t nextUsecs = 0;
        float periodUsecs = 0;
        jack_get_cycle_times(receiver.client_, &cycleFrame, &cycleUsecs, &nextUsecs, &periodUsecs);
        const jack_nframes_t events = jack_midi_get_event_count(buffer);
        std::size_t n = receiver.count_.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < events && n < receiver.arrivals_.size(); ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) {
                continue;
            }
            Arrival& arrival = receiver.arrivals_[n++];
            arrival.cycleFrame = jack_last_frame_time(receiver.client_);
            arrival.offset = event.time;
            arrival.cycleFrames = frames;
            arrival.cycleUsecs = cycleUsecs;
            arrival.nextUsecs = nextUsecs;
            arrival.size = std::min<std::size_t>(event.size, 3);
            std::copy_n(event.buffer, arrival.size, arrival.bytes);
        }
        receiver.count_.store(n, std::memory_order_release);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::vector<Arrival> arrivals_;  // written by the process thread up to count_
    std::atomic<std::size_t> count_{0};
};

}  // namespace kavrel::testing
