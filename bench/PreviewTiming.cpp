// Onset accuracy of a 160-note preview against its ideal schedule, while the window repaints
// without pause: the player thread with absolute deadlines, side by side with a naive loop
// that sleeps for each note on the window thread and lets the window repaint between notes.
// Each is measured with the recording output alone and feeding the built-in synthesizer.
//
//   bench_preview_timing [resolution-ms]      (default 10 ms a sixteenth)
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MemorySettings.h"
#include "RecordingMidiOutput.h"
#include "ScriptedDialogs.h"
#include "app/MainWindow.h"
#include "output/Preview.h"
#include "platform/FluidSynthEngine.h"
#include "platform/SystemBackends.h"

namespace {

using namespace kavrel;
using Clock = std::chrono::steady_clock;
using Sent = testing::RecordingMidiOutput::Sent;

constexpr int kNotes = 160;

// Records the moment each message leaves the player on the real clock, then hands it to the
// synthesizer (when there is one): what the synthesizer takes to accept a note shows in the notes
// after it.
class TimedOutput : public testing::RecordingMidiOutput {
  public:
    explicit TimedOutput(FluidSynthEngine* synth)
        : RecordingMidiOutput(steadyPlayerClock()), synth_(synth) {}
    std::optional<OutputError> send(const ShortMessage& message) override {
        RecordingMidiOutput::send(message);
        if (synth_) {
            synth_->send(message);
        }
        return std::nullopt;
    }

  private:
    FluidSynthEngine* synth_;
};

// Renders the synthesizer in real time in blocks of 64 frames, as an audio driver would.
class AudioPacer {
  public:
    explicit AudioPacer(FluidSynthEngine& synth)
        : thread_([this, &synth] {
              constexpr int kFrames = 64;
              std::vector<float> left(kFrames), right(kFrames);
              const auto block = std::chrono::nanoseconds(
                  static_cast<int64_t>(kFrames * 1e9 / FluidSynthEngine::kSampleRate));
              auto next = Clock::now();
              while (!stop_) {
                  synth.render(left.data(), right.data(), kFrames);
                  next += block;
                  std::this_thread::sleep_until(next);
              }
          }) {}
    ~AudioPacer() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<int> noteLengths() {
    std::vector<int> lengths;
    const int pattern[] = {1, 2, 1, 3, 2, 1, 1, 4};
    for (int i = 0; i < kNotes; ++i) {
        lengths.push_back(pattern[i % 8]);
    }
    return lengths;
}

struct Figures {
    double medianMs, p99Ms, maxMs, driftMs;
};

// Lateness of each note-on against the ideal schedule. Neither loop can send a note early,
// so the schedule is anchored where the earliest note, relative to it, sounded: a first note
// that comes late then counts as late instead of making all the others look early.
Figures measure(const std::vector<Sent>& sent, const std::vector<int>& lengths, int resolution) {
    std::vector<Clock::time_point> onsets;
    for (const Sent& s : sent) {
        if (s.message.status == 0x91) {
            onsets.push_back(s.at);
        }
    }
    if (onsets.size() != lengths.size()) {
        std::fprintf(stderr, "expected %zu onsets, got %zu\n", lengths.size(), onsets.size());
        std::exit(1);
    }
    std::vector<double> errors;
    double ideal = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        const double actual =
            std::chrono::duration<double, std::milli>(onsets[i] - onsets[0]).count();
        errors.push_back(actual - ideal);
        ideal += lengths[i] * resolution;
    }
    const double anchor = *std::min_element(errors.begin(), errors.end());
    for (double& e : errors) {
        e -= anchor;
    }
    const double drift = errors.back();
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * errors.size()))];
    };
    return {at(0.5), at(0.99), errors.back(), drift};
}

// The window's own preview: "試聴♪" with the player thread.
std::vector<Sent> scheduledPreview(MainWindow& window, TimedOutput& output) {
    Workspace& ws = window.form().workspace();
    ws.output.port.setOutput(&output);
    ws.view.selectedRow = -1;
    window.showValues();
    window.findChild<QAction*>(QStringLiteral("N4"))->trigger();
    while (ws.output.run) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return output.sent();
}

// What a loop that sleeps for each note on the window thread achieves; with `repaint` the
// window handles its pending events (a repaint) between notes, as it must to take a stop.
std::vector<Sent> naivePreview(const std::vector<int>& lengths, int resolution, TimedOutput& output,
                               bool repaint) {
    output.send(programChange());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const auto note = static_cast<uint8_t>(60 + i % 12);
        output.send(noteOn(note));
        std::this_thread::sleep_for(std::chrono::milliseconds(lengths[i] * resolution));
        output.send(noteOff(note));
        if (repaint) {
            QApplication::processEvents();
        }
    }
    return output.sent();
}

void print(const char* name, const Figures& f) {
    std::printf("%-38s %8.3f %8.3f %8.3f %9.3f\n", name, f.medianMs, f.p99Ms, f.maxMs, f.driftMs);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int resolution = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::vector<int> lengths = noteLengths();

    testing::ScriptedDialogs dialogs;
    testing::MemorySettings settings;
    SystemBackends system;
    MainWindow window({dialogs, settings, system.midiOutput, *system.windows,
                       &SystemBackends::preparePlayerThread});
    std::vector<MelodyRow> rows{MelodyRow::startRow()};
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        MelodyRow row = MelodyRow::enteredNote(lengths[i]);
        row[Field::NoteNumber] = std::to_string(60 + i % 12);
        rows.push_back(row);
    }
    window.form().workspace().melody.replaceAll(rows);
    window.form().workspace().work.settings.resolution = std::to_string(resolution);
    window.show();

    // The window repaints whenever its thread is free.
    QElapsedTimer painting;
    int repaints = 0;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        window.repaint();
        ++repaints;
    });
    repaint.start(0);

    FluidSynthEngine synth(findGeneralMidiSoundFont());
    const std::optional<OutputError> synthFailure = synth.load();

    std::printf("%d notes, %d ms a sixteenth, %.1f s each run; onset error in ms\n", kNotes,
                resolution, [&] {
                    int total = 0;
                    for (int l : lengths) total += l;
                    return total * resolution / 1000.0;
                }());
    bool realTime = false;
    std::thread([&] { realTime = raiseToRealTimePriority(); }).join();
    std::printf("real-time priority for the player thread: %s\n", realTime ? "granted" : "refused");
    std::printf("%-38s %8s %8s %8s %9s\n", "", "median", "p99", "max", "last-note");
    std::function<void()>& prepare = window.form().workspace().output.prepareThread;
    const std::function<void()> asTheWindowDoes = prepare;
    for (int withSynth = 0; withSynth < 2; ++withSynth) {
        if (withSynth && synthFailure) {
            std::printf("%s\n", outputErrorMessage(*synthFailure).c_str());
            break;
        }
        std::unique_ptr<AudioPacer> audio;
        if (withSynth) {
            audio = std::make_unique<AudioPacer>(synth);
        }
        FluidSynthEngine* target = withSynth ? &synth : nullptr;
        Figures f[4];
        painting.start();
        repaints = 0;
        TimedOutput scheduledOutput(target);
        prepare = asTheWindowDoes;
        f[0] = measure(scheduledPreview(window, scheduledOutput), lengths, resolution);
        const double repaintMs = painting.elapsed() / std::max(1.0, double(repaints));
        TimedOutput ordinaryOutput(target);
        prepare = {};
        f[1] = measure(scheduledPreview(window, ordinaryOutput), lengths, resolution);
        TimedOutput naiveOutput(target);
        f[2] = measure(naivePreview(lengths, resolution, naiveOutput, true), lengths, resolution);
        TimedOutput quietOutput(target);
        f[3] = measure(naivePreview(lengths, resolution, quietOutput, false), lengths, resolution);

        const std::string backend = withSynth ? "synthesizer" : "recording";
        print((backend + ", player thread").c_str(), f[0]);
        print((backend + ", player thread, no priority").c_str(), f[1]);
        print((backend + ", sleep per note").c_str(), f[2]);
        print((backend + ", sleep per note, no repaint").c_str(), f[3]);
        std::printf("  (the window repainted every %.2f ms during the player run)\n", repaintMs);
        for (int naive : {2, 3}) {
            std::printf("  %s / player thread: p99 %.0fx, |last-note drift| %.0fx\n",
                        naive == 2 ? "sleep per note" : "no repaint",
                        f[naive].p99Ms / std::max(f[0].p99Ms, 1e-3),
                        std::abs(f[naive].driftMs) / std::max(std::abs(f[0].driftMs), 1e-3));
        }
    }
    return 0;
}
