// The song in the real window: `kavrel SONG` started on a five-minute MP3 made here, playing
// into a private PulseAudio server's null sink that parec records. Measures, in one run:
//   - process start and window map to the first sound the sink plays, F2 sent at the map;
//   - CPU of one core over equal spans playing at 100 %, at 50 % and paused;
//   - Ctrl taps sent through XTest at 50 % and at 100 %: the song times the melody list shows
//     (read over AT-SPI, as a screen reader does) against the X server's times of the presses,
//     less the times the sink ran dry meanwhile, which hold back what is heard;
//   - the peak resident memory (VmHWM), the song decoded, its onsets found and its pitches heard.
// Run it through bench/song_window.sh, which gives it an X server and an accessibility bus:
//   bench_song_window KAVREL VIEW_SCRIPT [taps per speed, 110] [seconds per CPU span, 20]
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChordSong.h"
#include "PulseServer.h"
#include "TempFolder.h"
#include "XTestKeys.h"

using namespace kavrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSinkRate = 48000;
constexpr int kSpeedSteps = 10;  // 5 % each: 100 % to 50 %

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Field `key` of /proc/PID/status in kB.
long statusKiB(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long value = 0;
            status >> value;
            return value;
        }
    }
    return -1;
}

// User and system CPU time of the process so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The name in parentheses may hold blanks: count the fields after its closing one.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stol(field);
        } else if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

// The share of one core the process takes over the next `seconds`.
double coreShare(pid_t pid, int seconds) {
    const long before = cpuTicks(pid);
    const auto start = Clock::now();
    sleepMs(seconds * 1000);
    const double elapsed = msBetween(start, Clock::now()) / 1000;
    return static_cast<double>(cpuTicks(pid) - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
           elapsed;
}

void pressKey(unsigned long keysym, int times = 1) {
    for (int i = 0; i < times; ++i) {
        testing::injectKey(keysym);
        sleepMs(30);
    }
}

// Lines printed by the AT-SPI view script for `what` ("timings" or "labels").
std::vector<std::string> readView(const std::string& script, const std::string& what) {
    const std::string command = "/usr/bin/python3 '" + script + "' " + what + " 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return lines;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
        std::string line(buffer);
        line.erase(line.find_last_not_of("\r\n") + 1);
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

// The sink's monitor as parec writes it, read as it grows: when the first sample above silence
// arrives, its time is now less the frames recorded after it.
class FirstSoundWatch {
  public:
    explicit FirstSoundWatch(std::string path) : path_(std::move(path)) {}

    std::optional<Clock::time_point> poll() {
        std::ifstream file(path_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(readFloats_ * sizeof(float)));
        std::vector<float> samples(1 << 16);
        file.read(reinterpret_cast<char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
        const auto now = Clock::now();
        const auto count = static_cast<std::size_t>(file.gcount()) / sizeof(float);
        for (std::size_t i = 0; i < count; ++i) {
            if (std::abs(samples[i]) > 1e-3F) {
                const double framesAfter = static_cast<double>(count - i) / 2;
                return now - std::chrono::microseconds(std::llround(framesAfter * 1e6 / kSinkRate));
            }
        }
        readFloats_ += count;
        return std::nullopt;
    }

    bool recording() const {
        std::error_code ignored;
        return std::filesystem::file_size(path_, ignored) > 0;
    }

  private:
    std::string path_;
    std::size_t readFloats_ = 0;
};

struct TapErrors {
    double median, p99, max, mean, last;  // last: the signed error of the last tap
};

// Where the sink played nothing, in the steady clock's milliseconds (the X server's clock
// too): while it ran dry the song stood still in what was heard.
struct DrySpell {
    double fromMs;
    double lengthMs;
};

// Milliseconds the sink spent dry between two steady-clock times.
double dryBetween(const std::vector<DrySpell>& spells, double fromMs, double toMs) {
    double dry = 0;
    for (const DrySpell& spell : spells) {
        dry += std::max(
            0.0, std::min(toMs, spell.fromMs + spell.lengthMs) - std::max(fromMs, spell.fromMs));
    }
    return dry;
}

// The steady clock's milliseconds of an X server time (CLOCK_MONOTONIC in milliseconds, cut to
// 32 bits), unwrapped against now.
double steadyMsOf(uint32_t serverMs) {
    const auto nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
            .count();
    const uint32_t ago = static_cast<uint32_t>(nowMs) - serverMs;
    return static_cast<double>(nowMs) - static_cast<double>(ago);
}

// The relative stamp error of every tap after the first, what note lengths depend on:
// (song time since the first tap) - (song time heard since the first press), the song heard
// moving at `speed` of the presses' server time except while the sink ran dry.
TapErrors tapErrors(const std::vector<long>& songMs, const std::vector<uint32_t>& serverMs,
                    double speed, const std::vector<DrySpell>& spells) {
    std::vector<double> errors;
    double sum = 0;
    double last = 0;
    const double firstPress = steadyMsOf(serverMs[0]);
    for (std::size_t i = 1; i < songMs.size(); ++i) {
        const double press = steadyMsOf(serverMs[i]);
        const double heard = speed * (press - firstPress - dryBetween(spells, firstPress, press));
        last = static_cast<double>(songMs[i] - songMs[0]) - heard;
        sum += last;
        errors.push_back(std::abs(last));
    }
    std::sort(errors.begin(), errors.end());
    const auto at = [&](double q) {
        return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * errors.size()))];
    };
    return {at(0.5), at(0.99), errors.back(), sum / static_cast<double>(errors.size()), last};
}

// Taps Ctrl `count` times at seeded, uneven intervals; the server's times of the presses.
std::vector<uint32_t> tap(int count, unsigned seed) {
    testing::CtrlPressRecorder recorder;
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> gap(120, 420);
    std::vector<unsigned> gaps{0};
    for (int i = 1; i < count; ++i) {
        gaps.push_back(gap(random));
    }
    testing::injectCtrlTaps(gaps);
    sleepMs(300);  // the last presses reach the recorder
    return recorder.times();
}

// Interleaved stereo floats parec has written so far.
std::size_t recordedFloats(const std::string& path) {
    std::error_code ignored;
    return static_cast<std::size_t>(std::filesystem::file_size(path, ignored)) / sizeof(float);
}

// A point of the recording: how many floats parec had written at a steady-clock time. The
// sink plays at the steady clock's pace, and parec writes what it played some 20 ms later.
struct RecordingMark {
    std::size_t floats;
    Clock::time_point at;
};

RecordingMark markOf(const std::string& path) {
    return {recordedFloats(path), Clock::now()};
}

// Where the sink played nothing (the stream ran dry) between two marks of the recording: runs
// of 2 ms or more, which the chords, sounding throughout, never have.
std::vector<DrySpell> drySpellsIn(const std::vector<float>& samples, RecordingMark from,
                                  RecordingMark to) {
    constexpr std::size_t kShortest = kSinkRate / 500;
    constexpr double kParecLatencyMs = 20;
    const double toMs =
        std::chrono::duration<double, std::milli>(to.at.time_since_epoch()).count() -
        kParecLatencyMs;
    const auto msOfFrame = [&](std::size_t frame) {
        return toMs -
               (static_cast<double>(to.floats / 2) - static_cast<double>(frame)) * 1000 / kSinkRate;
    };
    std::vector<DrySpell> spells;
    std::size_t run = 0;
    std::size_t frame = from.floats / 2;
    const auto close = [&] {
        if (run >= kShortest) {
            spells.push_back({msOfFrame(frame - run), static_cast<double>(run) * 1000 / kSinkRate});
        }
        run = 0;
    };
    for (; 2 * frame + 1 < std::min(to.floats, samples.size()); ++frame) {
        if (std::abs(samples[2 * frame]) < 1e-4F && std::abs(samples[2 * frame + 1]) < 1e-4F) {
            ++run;
        } else {
            close();
        }
    }
    close();
    return spells;
}

// Until the window is on the bus, the view script says so instead of listing its labels. The
// note model hearing the song takes a core for a while, so the spans of CPU wait for it too.
bool busyWithTheSong(const std::vector<std::string>& labels) {
    const auto has = [&](const char* text) {
        return std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
            return label.find(text) != std::string::npos;
        });
    };
    return !has("曲の音量") || has("曲を読み込み中") || has("発音を解析中") || has("音高を解析中");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s KAVREL VIEW_SCRIPT [taps] [seconds]\n", argv[0]);
        return 2;
    }
    const std::string viewScript = std::filesystem::absolute(argv[2]).string();
    const int taps = argc > 3 ? std::atoi(argv[3]) : 110;
    const int spanSeconds = argc > 4 ? std::atoi(argv[4]) : 20;

    testing::PulseServer pulse;
    if (!pulse.ready()) {
        std::fprintf(stderr, "no PulseAudio server: %s\n", pulse.log().c_str());
        return 1;
    }
    // The program in a folder of its own, so that its kavrel.ini lands there.
    testing::TempFolder home;
    const std::string program = home.file("kavrel");
    std::filesystem::copy_file(argv[1], program);
    const std::string song = home.file("song.mp3");
    bench::writeChordSong(song, 300, 44100);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    testing::SinkRecording recording(pulse);
    FirstSoundWatch sound(pulse.folder().file("monitor.raw"));
    while (!sound.recording()) {
        sleepMs(5);
    }

    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), song.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    while (window == 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            window = event.xmap.window;
        }
    }
    const auto mapped = Clock::now();
    // No window manager: the bench gives the window the keyboard itself.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    pressKey(XK_F2);
    std::optional<Clock::time_point> firstSound;
    while (!firstSound && msBetween(mapped, Clock::now()) < 20000) {
        sleepMs(2);
        firstSound = sound.poll();
    }
    if (!firstSound) {
        std::fprintf(stderr, "no sound 20 s after F2 at the window's map\n");
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return 1;
    }
    std::printf(
        "first sound: %.0f ms after the process started, %.0f ms after the window mapped"
        " and F2 (start to map %.0f ms)\n",
        msBetween(started, *firstSound), msBetween(mapped, *firstSound),
        msBetween(started, mapped));

    // The spans of CPU start once the song is decoded, its onsets found and its pitches heard,
    // as the status bar tells.
    while (busyWithTheSong(readView(viewScript, "labels"))) {
        sleepMs(250);
    }
    std::printf("decoded, onsets found and pitches heard %.1f s after the process started\n",
                msBetween(started, Clock::now()) / 1000);

    const double atFull = coreShare(child, spanSeconds);
    pressKey(XK_minus, kSpeedSteps);
    sleepMs(500);
    const double atHalf = coreShare(child, spanSeconds);
    pressKey(XK_F2);
    sleepMs(500);
    const double paused = coreShare(child, spanSeconds);
    std::printf(
        "CPU of one core over %d s each: playing at 100 %% %.1f %%, at 50 %% %.1f %%, "
        "paused %.1f %%\n",
        spanSeconds, atFull * 100, atHalf * 100, paused * 100);

    // Taps on the Melody page, at 50 % and then at 100 %.
    pressKey(XK_p);
    pressKey(XK_F2);
    sleepMs(1000);
    const std::string monitor = pulse.folder().file("monitor.raw");
    const RecordingMark halfFrom = markOf(monitor);
    const std::vector<uint32_t> halfPresses = tap(taps, 7);
    const RecordingMark halfTo = markOf(monitor);
    pressKey(XK_plus, kSpeedSteps);
    sleepMs(1000);
    const RecordingMark fullFrom = markOf(monitor);
    const std::vector<uint32_t> fullPresses = tap(taps, 11);
    const RecordingMark fullTo = markOf(monitor);
    pressKey(XK_F2);
    sleepMs(500);

    std::vector<long> stamps;
    for (const std::string& line : readView(viewScript, "timings")) {
        try {
            stamps.push_back(std::stol(line));
        } catch (const std::exception&) {
            std::fprintf(stderr, "a row that is no time: \"%s\"\n", line.c_str());
        }
    }
    const std::size_t expected = halfPresses.size() + fullPresses.size();
    int status = 0;
    if (stamps.size() != expected || halfPresses.size() != static_cast<std::size_t>(taps) ||
        fullPresses.size() != static_cast<std::size_t>(taps)) {
        std::fprintf(stderr, "%zu rows in the list for %zu + %zu presses (%d sent at each speed)\n",
                     stamps.size(), halfPresses.size(), fullPresses.size(), taps);
        status = 1;
    } else {
        const std::vector<float> recorded = recording.samples();
        const auto report = [&](const char* label, const std::vector<long>& songMs,
                                const std::vector<uint32_t>& presses, double speed,
                                RecordingMark from, RecordingMark to) {
            const std::vector<DrySpell> spells = drySpellsIn(recorded, from, to);
            double dryMs = 0;
            for (const DrySpell& spell : spells) {
                dryMs += spell.lengthMs;
            }
            const TapErrors e = tapErrors(songMs, presses, speed, spells);
            const TapErrors steady = tapErrors(songMs, presses, speed, {});
            std::printf(
                "tap stamp error at %s against what was heard: median %.2f ms, p99 %.2f ms, "
                "max %.2f ms (mean signed %+.2f ms, last tap %+.0f ms); the sink ran dry %zu "
                "times for %.1f ms meanwhile (against the presses' clock alone: p99 %.2f ms, "
                "last tap %+.0f ms)\n",
                label, e.median, e.p99, e.max, e.mean, e.last, spells.size(), dryMs, steady.p99,
                steady.last);
        };
        const std::vector<long> half(stamps.begin(), stamps.begin() + taps);
        const std::vector<long> full(stamps.begin() + taps, stamps.end());
        report("50 %", half, halfPresses, 0.5, halfFrom, halfTo);
        report("100 %", full, fullPresses, 1.0, fullFrom, fullTo);
        std::printf("(%d taps at each speed, 120-420 ms apart)\n", taps);
    }
    std::printf("peak resident (VmHWM) %.1f MB, resident now %.1f MB\n",
                static_cast<double>(statusKiB(child, "VmHWM:")) / 1024,
                static_cast<double>(statusKiB(child, "VmRSS:")) / 1024);

    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return status;
}
