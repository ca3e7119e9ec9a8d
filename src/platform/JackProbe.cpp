#include "JackProbe.h"

#include <jack/jack.h>

#include <mutex>

namespace kavrel {

namespace {

// A client of the running server for a quick question, or null; never starts a server.
jack_client_t* openProbe() {
    keepJackQuiet();
    return jack_client_open("Kavrel", JackNoStartServer, nullptr);
}

}  // namespace

void keepJackQuiet() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { jack_set_error_function([](const char*) {}); });
}

bool jackServerRuns() {
    jack_client_t* probe = openProbe();
    if (!probe) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

}  // namespace kavrel
