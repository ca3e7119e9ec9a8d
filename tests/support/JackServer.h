#pragma once

#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace kavrel::testing {

// A JACK server of the test's own on the dummy driver (no sound card needed), started and
// stopped by its process id. Clients of this process reach it through JACK_DEFAULT_SERVER.
class JackServer {
  public:
    // `period`: frames a cycle at 48 kHz.
    explicit JackServer(int period = 2048) : name_("kavrel-test-" + std::to_string(getpid())) {
        pid_ = fork();
        if (pid_ == 0) {
            if (!freopen(log().c_str(), "w", stdout) || !freopen(log().c_str(), "a", stderr)) {
                _exit(126);
            }
            // Tests take long periods: on a loaded machine a client that misses a short cycle
            // loses the MIDI events of that cycle.
            const std::string frames = std::to_string(period);
            // Benchmarks may ask for a real-time server, as a tuned desktop runs it.
            const char* scheduling =
                std::getenv("KAVREL_JACK_REALTIME") ? "--realtime" : "--no-realtime";
            execlp("jackd", "jackd", scheduling, "-n", name_.c_str(), "-d", "dummy", "-r", "48000",
                   "-p", frames.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && !ready_ && std::chrono::steady_clock::now() < giveUp) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;  // it ended: no JACK on this machine
                break;
            }
            if (jack_client_t* probe = jack_client_open("probe", JackNoStartServer, nullptr)) {
                jack_client_close(probe);
                ready_ = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }

    ~JackServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (ready_) {
            std::remove(log().c_str());  // kept only to tell why a server never came up
        }
    }

    bool ready() const { return ready_; }

  private:
    std::string log() const { return "/tmp/" + name_ + ".log"; }

    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace kavrel::testing
