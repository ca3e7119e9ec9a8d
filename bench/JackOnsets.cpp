// Where the preview's notes land at a JACK port, against their schedule: RtMidi's way (every
// message at the start of the next cycle, as Kavrel sent to JACK ports before) beside Kavrel's
// own JACK client (each message at its frame, one period after its send). A JACK server on the
// dummy driver, 256 frames at 48 kHz (5.3 ms a cycle), started and stopped here; a receiving
// client records the frame each note on arrives at. The real preview player sends the notes.
//
// Onset error = when the note on sounds - (its moment in the schedule + the path's fixed
// latency): one period for Kavrel's client, which it adds on purpose; none for RtMidi, which
// hands each message over at once. Both are shown beside how late the player sent the notes.
//
//   bench_jack_onsets [notes]      (default 300)
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "JackMidiReceiver.h"
#include "JackServer.h"
#include "output/MidiPort.h"
#include "output/PreviewPlayer.h"
#include "platform/SystemMidiOutput.h"
#include "platform/ThreadPriority.h"

namespace {

using namespace kavrel;
using namespace std::chrono_literals;

constexpr int kJackPeriod = 256;
constexpr int kSampleRate = 48000;
constexpr std::uint8_t kNoteOnChannel2 = 0x91;

// RtMidi's JACK output as SystemMidiPorts used it for JACK ports before: a client of its own
// whose messages all go at the start of the server's next cycle.
class RtMidiJackOutput : public MidiOutput {
  public:
    std::vector<std::string> destinations() override {
        std::vector<std::string> result;
        for (unsigned int i = 0; i < output_.getPortCount(); ++i) {
            result.push_back(output_.getPortName(i));
        }
        return result;
    }
    void choose(std::string destination) override { chosen_ = std::move(destination); }
    std::string chosen() const override { return chosen_; }
    PortOpened open() override {
        const auto names = destinations();
        const auto it = std::find(names.begin(), names.end(), chosen_);
        if (it == names.end()) {
            return {PortOpened::Result::NoDestination, {}, names};
        }
        output_.openPort(static_cast<unsigned int>(it - names.begin()), "output");
        return {PortOpened::Result::Open, {}, names};
    }
    std::optional<OutputError> send(const ShortMessage& message) override {
        const unsigned char bytes[3] = {message.status, message.data1, message.data2};
        output_.sendMessage(bytes, static_cast<size_t>(message.length()));
        return std::nullopt;
    }
    void reset() override {}
    void close() override {
        std::this_thread::sleep_for(20ms);  // two cycles: the last note off goes out
        output_.closePort();
    }

  private:
    RtMidiOut output_{RtMidi::UNIX_JACK, "KavrelBenchRtMidi"};
    std::string chosen_;
};

// The real clock, remembering when the player took its start.
class StartRecordingClock : public PlayerClock {
  public:
    TimePoint now() override {
        const TimePoint t = steadyPlayerClock().now();
        if (!start_) {
            start_ = t;
        }
        return t;
    }
    bool waitUntil(TimePoint deadline, const std::atomic<bool>& cancelled) override {
        return steadyPlayerClock().waitUntil(deadline, cancelled);
    }
    void wake() override { steadyPlayerClock().wake(); }
    TimePoint start() const { return *start_; }

  private:
    std::optional<TimePoint> start_;
};

// Hands every message on, noting in the server's microseconds when each note on was sent.
class SendTimes : public MidiOutput {
  public:
    explicit SendTimes(MidiOutput& output) : output_(output) {}
    std::vector<std::string> destinations() override { return output_.destinations(); }
    void choose(std::string destination) override { output_.choose(std::move(destination)); }
    std::string chosen() const override { return output_.chosen(); }
    PortOpened open() override { return output_.open(); }
    std::optional<OutputError> send(const ShortMessage& message) override {
        if (message.status == kNoteOnChannel2 && message.data2 > 0) {
            noteOns.push_back(static_cast<double>(jack_get_time()));
        }
        return output_.send(message);
    }
    void reset() override { output_.reset(); }
    void close() override { output_.close(); }

    std::vector<double> noteOns;  // written by the player thread, read once it has ended

  private:
    MidiOutput& output_;
};

// Notes of 7 to 31 ms, so that the onsets fall anywhere in the cycle; the same every run.
std::vector<PreviewNote> schedule(int count) {
    std::mt19937 random(20240607);
    std::vector<PreviewNote> notes;
    std::int64_t onset = 50;  // the port settles
    for (int i = 0; i < count; ++i) {
        PreviewNote note;
        note.row = i;
        note.onsetMs = onset;
        note.durationMs = 7 + static_cast<std::int64_t>(random() % 25);
        note.note = static_cast<std::uint8_t>(48 + i % 36);
        onset += note.durationMs;
        notes.push_back(note);
    }
    return notes;
}

// The server's microseconds of a steady-clock moment (both count CLOCK_MONOTONIC; the
// difference is measured rather than assumed).
double serverUsecs(PlayerClock::TimePoint t) {
    const auto steadyNow = std::chrono::steady_clock::now();
    const double jackNow = static_cast<double>(jack_get_time());
    return jackNow - std::chrono::duration<double, std::micro>(steadyNow - t).count();
}

struct Quantiles {
    double median, p99, max;
};
Quantiles quantiles(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

// Plays the schedule through `output` to the receiver and reports the onset errors.
bool measure(const char* what, MidiOutput& backend, testing::JackMidiReceiver& receiver,
             const std::vector<PreviewNote>& notes, double fixedLatencyUsecs) {
    SendTimes output(backend);
    output.choose(receiver.portName());
    MidiPort port;
    port.setOutput(&output);
    if (port.open().result != PortOpened::Result::Open) {
        std::fprintf(stderr, "%s: the receiver's port did not open\n", what);
        return false;
    }
    const std::size_t before = receiver.count();
    StartRecordingClock clock;
    bool prioritised = false;
    {
        PreviewPlayer player(port, clock, notes, {},
                             [&] { prioritised = raiseToRealTimePriority(); });
        bool finished = false;
        while (!finished) {
            player.waitForEvents(100ms);
            for (const PlayerEvent& event : player.takeEvents()) {
                finished = finished || event.kind == PlayerEvent::Kind::Finished;
            }
        }
    }
    port.close();
    const double startUsecs = serverUsecs(clock.start());

    // A receiver that misses a cycle on a loaded machine loses that cycle's messages: each
    // note on is matched to the next note of its number in the schedule.
    const auto arrivals = receiver.received(before + 2 * notes.size() + 1, 2s);
    if (output.noteOns.size() != notes.size()) {
        std::fprintf(stderr, "%s: the player stopped early\n", what);
        return false;
    }
    // In ms, each note on's distance from its ideal moment: the schedule's, where the preview
    // means it; the send's, what the output makes of the moment it was handed the note; and how
    // late the player handed it over.
    std::vector<double> againstSchedule, againstSend, sentLate;
    const auto intended = [&](std::size_t note) {
        return startUsecs + 1000.0 * static_cast<double>(notes[note].onsetMs);
    };
    std::size_t next = 0;
    for (std::size_t i = before; i < arrivals.size() && next < notes.size(); ++i) {
        const auto& arrival = arrivals[i];
        if (arrival.size != 3 || arrival.bytes[0] != kNoteOnChannel2 || arrival.bytes[2] == 0) {
            continue;
        }
        while (next < notes.size() && *notes[next].note != arrival.bytes[1]) {
            ++next;
        }
        if (next < notes.size()) {
            const double sounds = arrival.usecs() - fixedLatencyUsecs;
            againstSchedule.push_back(std::abs(sounds - intended(next)) / 1000);
            againstSend.push_back(std::abs(sounds - output.noteOns[next]) / 1000);
            ++next;
        }
    }
    if (againstSchedule.size() < notes.size() / 2) {
        std::fprintf(stderr, "%s: %zu of %zu note ons arrived\n", what, againstSchedule.size(),
                     notes.size());
        return false;
    }
    for (std::size_t note = 0; note < notes.size(); ++note) {
        sentLate.push_back((output.noteOns[note] - intended(note)) / 1000);
    }
    std::printf("%s: fixed latency %.2f ms, %zu note ons arrived, %zu lost%s\n", what,
                fixedLatencyUsecs / 1000, againstSchedule.size(),
                notes.size() - againstSchedule.size(), prioritised ? "" : ", player not real-time");
    const auto line = [](const char* against, std::vector<double> samples) {
        const Quantiles q = quantiles(std::move(samples));
        std::printf("  %-34s median %5.2f ms   p99 %5.2f ms   max %5.2f ms\n", against, q.median,
                    q.p99, q.max);
    };
    line("onset error against the schedule", againstSchedule);
    line("onset error against the send", againstSend);
    line("the player's send after the schedule", sentLate);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    jack_set_error_function([](const char*) {});
    testing::JackServer server(kJackPeriod);
    if (!server.ready()) {
        std::fprintf(stderr, "jackd could not start a dummy-driver server\n");
        return 1;
    }
    testing::JackMidiReceiver receiver("KavrelOnsets");
    if (!receiver.ready()) {
        std::fprintf(stderr, "the receiving JACK client did not start\n");
        return 1;
    }
    const double periodUsecs = 1e6 * kJackPeriod / kSampleRate;
    std::printf("JACK dummy driver, %d frames at %d Hz (%.2f ms a cycle); %d notes of 7 to 31 ms\n",
                kJackPeriod, kSampleRate, periodUsecs / 1000, count);
    const auto notes = schedule(count);
    RtMidiJackOutput rtMidi;
    SystemMidiOutput own("");  // no built-in synthesizer: the system's ports only
    const bool measured = measure("RtMidi (cycle start)", rtMidi, receiver, notes, 0) &&
                          measure("Kavrel's JACK client", own, receiver, notes, periodUsecs);
    return measured ? 0 : 1;
}
