#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "output/MidiOutput.h"
#include "output/PlayerClock.h"

namespace kavrel::testing {

// A MIDI output that keeps every message with the moment it was sent by the given clock, and
// the order of the calls that open and close it.
class RecordingMidiOutput : public MidiOutput {
  public:
    struct Sent {
        ShortMessage message;
        PlayerClock::TimePoint at;
    };

    explicit RecordingMidiOutput(PlayerClock& clock) : clock_(clock) {}

    int devices = 1;
    int openResult = 0;  // what openDefault answers
    std::string openErrorText = "the synthesizer is busy";

    int deviceCount() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("count");
        return devices;
    }
    int openDefault() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("open");
        return openResult;
    }
    std::string errorText(int) override { return openErrorText; }
    void send(const ShortMessage& message) override {
        const auto now = clock_.now();
        std::lock_guard lock(mutex_);
        sent_.push_back({message, now});
        calls_.push_back("send");
    }
    void reset() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("reset");
    }
    void close() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("close");
    }

    std::vector<Sent> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<ShortMessage> messages() const {
        std::vector<ShortMessage> result;
        for (const Sent& s : sent()) {
            result.push_back(s.message);
        }
        return result;
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        sent_.clear();
        calls_.clear();
    }

  private:
    PlayerClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    std::vector<std::string> calls_;
};

}  // namespace kavrel::testing
