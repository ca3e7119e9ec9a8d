#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace kavrel::testing {

// A PulseAudio server of the test's own with one null sink (no sound card needed), run as an
// ordinary process in a folder of its own and stopped by its process id. Clients of this
// process reach it through PULSE_SERVER. The sink takes float32 stereo at 48 kHz, so what a
// stream of that format plays arrives in its monitor sample for sample. The sink never rewinds:
// a rewind replaces frames the monitor has already sent, so a stream's first frames, which a
// sound card would play, would be missing from the recording.
class PulseServer {
  public:
    static constexpr const char* kSink = "kavrel_null";

    PulseServer() {
        socket_ = folder_.file("native");
        const std::string log = folder_.file("pulseaudio.log");
        pid_ = fork();
        if (pid_ == 0) {
            if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) {
                _exit(126);
            }
            setenv("HOME", folder_.prefix().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", folder_.prefix().c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", folder_.file("runtime").c_str(), 1);
            setenv("PULSE_STATE_PATH", folder_.file("state").c_str(), 1);
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            const std::string sink = std::string("--load=module-null-sink sink_name=") + kSink +
                                     " rate=48000 format=float32le channels=2 norewinds=1";
            const std::string protocol =
                "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--system=no", "--disallow-exit", sink.c_str(),
                   protocol.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && !ready_ && std::chrono::steady_clock::now() < giveUp) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 127;
                pid_ = -1;
                break;
            }
            ready_ = std::system("pactl info > /dev/null 2>&1") == 0;
            if (!ready_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }

    ~PulseServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        unsetenv("PULSE_SERVER");
    }

    // Ends the server at once, as a crash would.
    void crash() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ready() const { return ready_; }
    // The binary is not installed: the only reason to skip.
    bool missing() const { return missing_; }
    std::string log() const { return readBytes(folder_.file("pulseaudio.log")); }
    const TempFolder& folder() const { return folder_; }

  private:
    TempFolder folder_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
    bool missing_ = false;
};

// What the null sink plays, recorded from its monitor by parec into a file as interleaved
// float32 stereo at 48 kHz, from construction until stop(). The sink never suspends, so its
// monitor sends silence as soon as parec is connected: construction waits for the first bytes,
// or a loaded machine would start the sound under test before the recording and lose its head.
class SinkRecording {
  public:
    explicit SinkRecording(const PulseServer& server) : path_(server.folder().file("monitor.raw")) {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string device = std::string(PulseServer::kSink) + ".monitor";
            execlp("parec", "parec", "-d", device.c_str(), "--format=float32le", "--rate=48000",
                   "--channels=2", "--raw", "--latency-msec=20", path_.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        until([](const std::vector<float>& samples) { return !samples.empty(); });
    }
    ~SinkRecording() { stop(); }
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Interleaved samples recorded so far.
    std::vector<float> samples() const {
        const std::string bytes = readBytes(path_);
        std::vector<float> result(bytes.size() / sizeof(float));
        if (!result.empty()) {  // an empty vector's data() may be null, which memcpy forbids
            std::memcpy(result.data(), bytes.data(), result.size() * sizeof(float));
        }
        return result;
    }

    // Waits until the recording satisfies `done`, at most `bound` (only against a hang):
    // the samples at the end.
    std::vector<float> until(const std::function<bool(const std::vector<float>&)>& done,
                             std::chrono::seconds bound = std::chrono::seconds(20)) const {
        const auto giveUp = std::chrono::steady_clock::now() + bound;
        std::vector<float> recorded = samples();
        while (!done(recorded) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            recorded = samples();
        }
        return recorded;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

  private:
    std::string path_;
    pid_t pid_ = -1;
};

}  // namespace kavrel::testing
