#include "JackProbe.h"

#include <jack/jack.h>

#include <mutex>

namespace kavrel {

bool jackServerRuns() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { jack_set_error_function([](const char*) {}); });
    jack_client_t* probe = jack_client_open("Kavrel", JackNoStartServer, nullptr);
    if (!probe) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

}  // namespace kavrel
