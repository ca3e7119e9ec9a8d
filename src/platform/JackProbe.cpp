#include "JackProbe.h"

#include <jack/jack.h>

#include <mutex>

namespace kavrel {

namespace {

// A client of the running server for a quick question, or null; never starts a server.
jack_client_t* openProbe() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { jack_set_error_function([](const char*) {}); });
    return jack_client_open("Kavrel", JackNoStartServer, nullptr);
}

}  // namespace

bool jackServerRuns() {
    jack_client_t* probe = openProbe();
    if (!probe) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

std::optional<double> jackCycleMs() {
    jack_client_t* probe = openProbe();
    if (!probe) {
        return std::nullopt;
    }
    const double rate = jack_get_sample_rate(probe);
    const double ms = rate > 0 ? 1000.0 * jack_get_buffer_size(probe) / rate : 0;
    jack_client_close(probe);
    return ms;
}

}  // namespace kavrel
