#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "output/MidiOutput.h"
#include "output/PlayerClock.h"

namespace kavrel::testing {

// A MIDI output that keeps every message with the moment it was sent by the given clock, and
// the order of the calls that open and close it. It offers the destinations it is given.
class RecordingMidiOutput : public MidiOutput {
  public:
    struct Sent {
        ShortMessage message;
        PlayerClock::TimePoint at;
    };

    explicit RecordingMidiOutput(PlayerClock& clock) : clock_(clock) {}

    // Whether the open says it sounds through the program's sound output.
    bool inSoundOutput = false;

    // What destinations() lists; none: every open finds nothing to open.
    std::vector<std::string> offered = {"KavrelTestIn:in"};
    std::optional<OutputError> openFailure;  // what an open of an offered destination answers
    // From the send with this index on (0: the program change), sends fail with sendFailure
    // and are not recorded; -1: none fails.
    int failingSend = -1;
    OutputError sendFailure{OutputError::Cause::SendFailed, "KavrelTestIn:in",
                            "MidiOutAlsa::sendMessage: error sending MIDI message to port."};

    std::string presumed;  // what presumedDefault() answers

    std::vector<std::string> destinations() override {
        std::lock_guard lock(mutex_);
        ++listings_;
        return offered;
    }
    void choose(std::string destination) override {
        std::lock_guard lock(mutex_);
        chosen_ = std::move(destination);
    }
    std::string chosen() const override {
        std::lock_guard lock(mutex_);
        return chosen_;
    }
    std::string presumedDefault() const override { return presumed; }
    // Lists the destinations once, as the system's output does, and hands the list back.
    PortOpened open() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("open");
        ++listings_;
        opened_ = pickDestination(offered, chosen_);
        if (opened_.empty()) {
            return {PortOpened::Result::NoDestination, {}, offered};
        }
        if (openFailure) {
            return {PortOpened::Result::Failed, *openFailure, offered};
        }
        return {PortOpened::Result::Open, {}, offered, inSoundOutput};
    }
    std::optional<OutputError> send(const ShortMessage& message) override {
        const auto now = clock_.now();
        std::lock_guard lock(mutex_);
        calls_.push_back("send");
        const int index = sends_++;
        if (failingSend >= 0 && index >= failingSend) {
            return sendFailure;
        }
        sent_.push_back({message, now});
        return std::nullopt;
    }
    void reset() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("reset");
    }
    void close() override {
        std::lock_guard lock(mutex_);
        calls_.push_back("close");
    }
    std::vector<std::string> soundFonts() override { return soundFontsOffered; }
    std::string soundFont() const override {
        std::lock_guard lock(mutex_);
        return soundFont_;
    }
    void chooseSoundFont(const std::string& path) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("soundFont " + path);
        soundFont_ = path;
    }
    std::vector<std::string> soundFontsOffered;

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
    // The destination the last open went for.
    std::string opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    // How often the destinations were listed: each listing asks the system.
    int listings() const {
        std::lock_guard lock(mutex_);
        return listings_;
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        sent_.clear();
        calls_.clear();
        sends_ = 0;
    }

  private:
    PlayerClock& clock_;
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    std::vector<std::string> calls_;
    int sends_ = 0;
    int listings_ = 0;
    std::string chosen_;
    std::string opened_;
    std::string soundFont_;
};

}  // namespace kavrel::testing
