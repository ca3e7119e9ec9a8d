#include "ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace kavrel {

namespace {

// Below JACK's own threads (which run near 70 to 95), above every ordinary thread.
constexpr int kPriority = 20;

}  // namespace

bool raiseToRealTimePriority() {
    sched_param parameters{};
    parameters.sched_priority = kPriority;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
}

}  // namespace kavrel
