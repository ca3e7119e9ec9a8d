// How soon a note sounds at a JACK port: after a pitch key (the audition), after "試聴♪" once
// the port is open, and how long "試聴♪" holds the window thread while the port opens, with
// the open on the opener's thread against the open on the window thread (as before).
// A JACK server on the dummy driver, 256 frames at 48 kHz (5.3 ms a cycle), started and
// stopped here; the notes are timed where an RtMidi input on that server receives them.
//
//   bench_audition [auditions]      (default 200)
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "JackServer.h"
#include "ScriptedDialogs.h"
#include "form/MainForm.h"
#include "model/VirtualKey.h"
#include "output/Preview.h"
#include "platform/SystemMidiOutput.h"
#include "platform/ThreadPriority.h"

namespace {

using namespace kavrel;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kJackPeriod = 256;

// Note ons as the JACK input receives them, with the moment of arrival.
class NoteOnInbox {
  public:
    NoteOnInbox() : input_(RtMidi::UNIX_JACK, "KavrelBenchIn") {
        input_.setCallback(&NoteOnInbox::received, this);
        input_.openVirtualPort("in");
    }

    // The arrival of the next note on after `since`; nothing after 2 s.
    std::optional<Clock::time_point> next(Clock::time_point since,
                                          const std::function<void()>& pump) {
        const auto giveUp = Clock::now() + 2s;
        std::unique_lock lock(mutex_);
        while (Clock::now() < giveUp) {
            for (auto it = arrivals_.begin(); it != arrivals_.end(); ++it) {
                if (*it >= since) {
                    const auto at = *it;
                    arrivals_.erase(arrivals_.begin(), it + 1);
                    return at;
                }
            }
            lock.unlock();
            pump();
            lock.lock();
            arrived_.wait_for(lock, 1ms);
        }
        return std::nullopt;
    }

  private:
    static void received(double, std::vector<unsigned char>* message, void* self) {
        auto* inbox = static_cast<NoteOnInbox*>(self);
        if (message->size() == 3 && ((*message)[0] & 0xF0) == 0x90 && (*message)[2] > 0) {
            std::lock_guard lock(inbox->mutex_);
            inbox->arrivals_.push_back(Clock::now());
        }
        inbox->arrived_.notify_all();
    }

    RtMidiIn input_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Clock::time_point> arrivals_;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char* what, std::vector<double> samples) {
    if (samples.empty()) {
        std::printf("%-58s no samples\n", what);
        return;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    std::printf("%-58s n=%-4zu median %7.2f ms   p99 %7.2f ms   max %7.2f ms\n", what,
                samples.size(), at(0.5), at(0.99), samples.back());
}

// The window's form with the system's output chosen to the bench's input.
struct Window {
    explicit Window(const std::string& port, bool openAside) : form(dialogs), output("") {
        output.choose(port);
        Workspace& ws = form.workspace();
        ws.output.port.setOutput(&output);
        ws.output.prepareThread = [] { raiseToRealTimePriority(); };
        if (openAside) {
            ws.output.opener = std::make_unique<ThreadOpener>();
        }
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        for (int i = 0; i < 4; ++i) {
            rows.push_back(MelodyRow::enteredNote(1));
        }
        ws.melody.replaceAll(rows);
        ws.work.settings.resolution = "20";
        ws.view.mode = ws.view.page = kMelodyPage;
        ws.view.currentPage = kMelodyPage;
        ws.view.focus = Focus::MelodyList;
        ws.view.selectedRow = 1;
    }
    ~Window() { shutdownOutput(form.workspace()); }

    // The window thread's idle moment: what the opener and the player reported.
    void pump() { form.outputProgress(); }
    void waitUntilQuiet() {
        while (form.workspace().output.run || form.workspace().output.waiting) {
            pump();
            std::this_thread::sleep_for(1ms);
        }
    }

    testing::ScriptedDialogs dialogs;
    MainForm form;
    SystemMidiOutput output;
};

}  // namespace

int main(int argc, char** argv) {
    const int auditions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    jack_set_error_function([](const char*) {});
    testing::JackServer server(kJackPeriod);
    if (!server.ready()) {
        std::fprintf(stderr, "jackd could not start a dummy-driver server\n");
        return 1;
    }
    NoteOnInbox inbox;
    std::string port;
    for (const std::string& name : SystemMidiOutput("").destinations()) {
        if (name.find("KavrelBenchIn") != std::string::npos) {
            port = name;
        }
    }
    if (port.empty()) {
        std::fprintf(stderr, "the bench's JACK input is not offered\n");
        return 1;
    }
    std::printf("JACK dummy driver, %d frames at 48 kHz (%.1f ms a cycle)\n", kJackPeriod,
                kJackPeriod * 1000.0 / 48000);

    // "試聴♪" with the port closed: how long the click holds the window thread, and the first
    // note; the port is closed again (another output chosen) before each round.
    for (bool aside : {false, true}) {
        Window window(port, aside);
        std::vector<double> held, sounded;
        for (int i = 0; i < 10; ++i) {
            window.form.outputChosen();
            const auto click = Clock::now();
            window.form.previewToEnd(9);
            held.push_back(ms(Clock::now() - click));
            if (auto at = inbox.next(click, [&] { window.pump(); })) {
                sounded.push_back(ms(*at - click));
            }
            window.waitUntilQuiet();
        }
        report(aside ? "試聴♪, port closed, open on the opener's thread: click held"
                     : "試聴♪, port closed, open on the window thread: click held",
               held);
        report("  click to first note on", sounded);
    }

    Window window(port, true);
    window.form.previewToEnd(9);  // the first use opens the port
    window.waitUntilQuiet();

    std::vector<double> previews;
    for (int i = 0; i < 20; ++i) {
        const auto click = Clock::now();
        window.form.previewToEnd(9);
        if (auto at = inbox.next(click, [&] { window.pump(); })) {
            previews.push_back(ms(*at - click));
        }
        window.waitUntilQuiet();
    }
    report("試聴♪ after the first use: click to first note on", previews);

    std::vector<double> keys;
    for (int i = 0; i < auditions; ++i) {
        const auto key = Clock::now();
        window.form.keyDown(i % 2 == 0 ? kVkF8 : kVkF7, 0);
        if (auto at = inbox.next(key, [&] { window.pump(); })) {
            keys.push_back(ms(*at - key));
        }
        std::this_thread::sleep_for(15ms);  // the next key cuts the note off, as a user's would
    }
    report("audition: F8/F7 key to note on at the JACK port", keys);
    return 0;
}
