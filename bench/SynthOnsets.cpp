// Where the built-in synthesizer's notes land in what the sound server plays, against their
// schedule: FluidSynth's own PulseAudio driver as Kavrel played before (16 periods of 64
// frames, each message at the start of the next period) beside the audio stream (3 periods of
// 256 frames asked for, each message at its own frame), in one run; then the stream's underrun
// count over a long, dense preview with periods of 128, 256 and 1024 frames. A private PulseAudio
// server with a null sink at 48 kHz is started here and its monitor recorded; a sender thread at
// real-time priority (where granted) sends the notes at their moments.
//
// Onset error = the note's first loud frame in the recording - its moment in the schedule,
// less the median of that over the run (the path's fixed latency, which the recording cannot
// tell apart from the recorder's).
//
//   bench_synth_onsets [notes] [long preview seconds]      (default 100 and 60)
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PulseServer.h"
#include "output/ShortMessage.h"
#include "platform/FluidSynthEngine.h"
#include "platform/PulseAudioStream.h"
#include "platform/SoundFont.h"
#include "platform/ThreadPriority.h"

namespace {

using namespace kavrel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000;
// A woodblock on the percussion channel: a sharp attack, gone before the next note.
constexpr ShortMessage kClick{0x99, 76, 127};
constexpr ShortMessage kClickOff{0x89, 76, 0};

struct Event {
    double atMs;
    ShortMessage message;
};

// Clicks 200 to 330 ms apart, so that they fall anywhere in a period; the same every run.
std::vector<double> clickMoments(int count) {
    std::mt19937 random(20261215);
    std::vector<double> moments;
    // A null sink that idled renders a second or more ahead before our stream joins: the
    // first notes wait until it has caught up.
    double at = 2500;
    for (int i = 0; i < count; ++i) {
        moments.push_back(at);
        at += 200 + static_cast<double>(random() % 131);
    }
    return moments;
}

// Sends every event at its moment from a thread of its own; how late each went, in ms.
std::vector<double> sendAll(FluidSynthEngine& synth, const std::vector<Event>& events) {
    std::vector<double> late;
    std::thread sender([&] {
        raiseToRealTimePriority();
        const auto start = Clock::now();
        for (const Event& event : events) {
            const auto moment = start + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double, std::milli>(event.atMs));
            std::this_thread::sleep_until(moment);
            synth.send(event.message);
            late.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - moment).count());
        }
    });
    sender.join();
    return late;
}

// Frames where the left channel first goes loud after 100 ms of quiet (a click peaks near
// 0.05 and has decayed below a tenth of that long before the next one).
std::vector<double> onsets(const std::vector<float>& interleaved) {
    constexpr float kLoud = 0.01F;
    constexpr std::size_t kQuietFrames = 4800;
    std::vector<double> frames;
    std::size_t quietSince = 0;
    for (std::size_t frame = 0; 2 * frame < interleaved.size(); ++frame) {
        if (std::fabs(interleaved[2 * frame]) > kLoud) {
            if (frame - quietSince >= kQuietFrames) {
                frames.push_back(static_cast<double>(frame));
            }
            quietSince = frame + 1;
        }
    }
    return frames;
}

struct Spread {
    double median, p99, max;
};
Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
    };
    return {at(0.5), at(0.99), values.back()};
}

struct PathResult {
    bool ok = false;
    Spread error{};
    Spread sentLate{};
};

PathResult measure(const char* what, const testing::PulseServer& server, bool ownDriver,
                   const std::string& soundFont, int notes) {
    PathResult result;
    FluidSynthEngine synth(soundFont);
    testing::SinkRecording recording(server);
    std::this_thread::sleep_for(300ms);  // the recorder connects
    const auto failure =
        ownDriver ? synth.startOwnDriver({{"pulseaudio"}, 16, 64}) : synth.startAudio();
    if (failure || (!ownDriver && !synth.stream())) {
        std::fprintf(stderr, "%s: did not start: %s\n", what,
                     failure ? failure->detail.c_str() : "");
        return result;
    }
    if (const auto* stream = dynamic_cast<const PulseAudioStream*>(synth.stream())) {
        const PulseGrantedBuffer granted = stream->granted();
        std::printf(
            "%s: asked for %d x %d frames; granted target %d, request %d frames; "
            "messages placed %d frames (%.1f ms) ahead\n",
            what, PulseBufferRequest{}.periods, PulseBufferRequest{}.periodFrames,
            granted.targetFrames, granted.requestFrames, stream->latencyFrames(),
            stream->latencyFrames() / kRate * 1000);
    }
    const auto moments = clickMoments(notes);
    std::vector<Event> events;
    for (double at : moments) {
        events.push_back({at, kClick});
        events.push_back({at + 30, kClickOff});
    }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
    const auto late = sendAll(synth, events);
    // The recorder lags behind the sink: wait until it holds the whole run and a second.
    const auto wanted = static_cast<std::size_t>(2 * kRate * (moments.back() + 1300) / 1000);
    const auto recorded = recording.until(
        [&](const std::vector<float>& samples) { return samples.size() >= wanted; });
    synth.stopAudio();
    recording.stop();
    if (const char* keep = std::getenv("KAVREL_BENCH_KEEP")) {
        if (FILE* out = std::fopen(
                (std::string(keep) + "-" + (ownDriver ? "driver" : "stream") + ".raw").c_str(),
                "wb")) {
            std::fwrite(recorded.data(), sizeof(float), recorded.size(), out);
            std::fclose(out);
        }
    }
    auto found = onsets(recorded);
    // The recorder's first block may hold a burst from before the run: extra onsets lead.
    if (found.size() > moments.size()) {
        found.erase(found.begin(), found.end() - static_cast<std::ptrdiff_t>(moments.size()));
    }
    if (found.size() != moments.size()) {
        std::fprintf(stderr, "%s: %zu onsets found for %zu notes\n", what, found.size(),
                     moments.size());
        return result;
    }
    std::vector<double> errors;
    for (std::size_t i = 0; i < found.size(); ++i) {
        errors.push_back(found[i] / kRate * 1000 - moments[i]);
    }
    const double fixed = spread(errors).median;
    for (double& error : errors) {
        error = std::fabs(error - fixed);
    }
    result.ok = true;
    result.error = spread(errors);
    result.sentLate = spread(late);
    std::printf(
        "%-34s onset error median %.3f  p99 %.3f  max %.3f ms   (sent late: median "
        "%.3f  max %.3f ms; placed late: %lld)\n",
        what, result.error.median, result.error.p99, result.error.max, result.sentLate.median,
        result.sentLate.max, static_cast<long long>(synth.lateMessages()));
    return result;
}

template <int PeriodFrames>
std::unique_ptr<AudioStream> streamOfPeriod() {
    return std::make_unique<PulseAudioStream>(static_cast<int>(kRate),
                                              PulseBufferRequest{PeriodFrames, 3});
}

// A long preview of piano notes every 60 ms, four at a time, through a stream of 3 periods.
void longPreview(const std::string& soundFont, int seconds, int periodFrames,
                 FluidSynthEngine::MakeStream makeStream) {
    FluidSynthEngine synth(soundFont, makeStream);
    if (const auto failure = synth.startAudio(); failure || !synth.stream()) {
        std::fprintf(stderr, "long preview: the stream did not start\n");
        return;
    }
    // Underruns while the null sink catches up after our stream joined are counted apart.
    std::this_thread::sleep_for(2500ms);
    const std::int64_t settling = synth.stream()->underruns();
    std::vector<Event> events{{0, programChange()}};
    std::mt19937 random(7);
    for (double at = 100; at < seconds * 1000.0; at += 60) {
        const auto note = static_cast<std::uint8_t>(48 + random() % 36);
        events.push_back({at, noteOn(note)});
        events.push_back({at + 240, noteOff(note)});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
    sendAll(synth, events);
    const auto* stream = dynamic_cast<const PulseAudioStream*>(synth.stream());
    std::printf(
        "long preview, 3 x %d frames: %d s, %zu notes, underruns %lld (and %lld while "
        "settling), placed late %lld, audio thread real-time: %s\n",
        periodFrames, seconds, events.size() / 2,
        static_cast<long long>(synth.stream()->underruns() - settling),
        static_cast<long long>(settling), static_cast<long long>(synth.lateMessages()),
        stream && stream->realTime() ? "yes" : "no");
    synth.stopAudio();
}

}  // namespace

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::atoi(argv[1]) : 100;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const std::string soundFont = findGeneralMidiSoundFont();
    if (soundFont.empty()) {
        std::fprintf(stderr, "no General MIDI soundfont installed\n");
        return 1;
    }
    testing::PulseServer server;
    if (!server.ready()) {
        std::fprintf(stderr, "the private PulseAudio server did not start\n%s\n",
                     server.log().c_str());
        return 1;
    }
    std::printf("uid %d, %d clicks 200-330 ms apart, woodblock\n", static_cast<int>(getuid()),
                notes);
    const PathResult before =
        measure("FluidSynth's driver (16 x 64)", server, true, soundFont, notes);
    const PathResult after =
        measure("audio stream (default buffer)", server, false, soundFont, notes);
    if (before.ok && after.ok) {
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("driver / stream: median %.1fx  p99 %.1fx  max %.1fx\n",
                    ratio(before.error.median, after.error.median),
                    ratio(before.error.p99, after.error.p99),
                    ratio(before.error.max, after.error.max));
    }
    longPreview(soundFont, seconds, 128, &streamOfPeriod<128>);
    longPreview(soundFont, seconds, 256, &streamOfPeriod<256>);
    longPreview(soundFont, seconds, 1024, &streamOfPeriod<1024>);
    return before.ok && after.ok ? 0 : 1;
}
