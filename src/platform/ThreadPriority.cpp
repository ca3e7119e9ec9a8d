#include "ThreadPriority.h"

#include "RealtimeKit.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace kavrel {

namespace {

// Below JACK's own threads (which run near 70 to 95), above every ordinary thread.
constexpr int kPriority = 20;

// The system's answers: the scheduler, the process's limits and RealtimeKit, asked only when
// the direct request was refused.
class SystemRealTimeRequests : public RealTimeRequests {
  public:
    bool setOwnPriority(int priority) override {
        sched_param parameters{};
        parameters.sched_priority = priority;
        return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
    }
    std::optional<RealtimeKitLimits> realtimeKitLimits() override { return realtimeKit::limits(); }
    std::uint64_t rtTimeLimit() override {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTTIME, &limit) != 0 || limit.rlim_max == RLIM_INFINITY) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        return limit.rlim_max;
    }
    bool limitRtTime(std::uint64_t usecs) override {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTTIME, &limit) != 0) {
            return false;
        }
        limit.rlim_max = usecs;
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, usecs);
        return setrlimit(RLIMIT_RTTIME, &limit) == 0;
    }
    bool askRealtimeKit(int priority) override {
        return realtimeKit::makeThreadRealtime(static_cast<std::uint64_t>(gettid()),
                                               static_cast<std::uint32_t>(priority));
    }
};

}  // namespace

bool raiseToRealTimePriority(RealTimeRequests& requests) {
    if (requests.setOwnPriority(kPriority)) {
        return true;
    }
    const std::optional<RealtimeKitLimits> limits = requests.realtimeKitLimits();
    if (!limits || limits->maxPriority < 1 || limits->rtTimeUsecMax <= 0) {
        return false;
    }
    // RealtimeKit serves only processes whose runaway real-time threads the kernel stops
    // within its limit.
    const auto rtTimeMax = static_cast<std::uint64_t>(limits->rtTimeUsecMax);
    if (requests.rtTimeLimit() > rtTimeMax && !requests.limitRtTime(rtTimeMax)) {
        return false;
    }
    return requests.askRealtimeKit(std::min(kPriority, limits->maxPriority));
}

bool raiseToRealTimePriority() {
    SystemRealTimeRequests system;
    return raiseToRealTimePriority(system);
}

}  // namespace kavrel
