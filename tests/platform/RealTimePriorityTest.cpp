#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/ThreadPriority.h"

namespace kavrel::testing {
namespace {

// The largest value, so it compares as above any limit RealtimeKit can name.
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// A system that answers as told and writes down what it was asked, in order.
struct ScriptedRequests : RealTimeRequests {
    // Unless a case says otherwise, the direct request is refused and RealtimeKit is absent.
    bool ownGranted = false;
    std::optional<RealtimeKitLimits> kitLimits;
    std::uint64_t currentRtTimeLimit = kUnlimited;
    // Only decides the answer of limitRtTime: currentRtTimeLimit stays as scripted even after a
    // limit was accepted.
    bool limitTakes = true;
    bool kitGrants = true;
    std::vector<std::string> asked;

    bool setOwnPriority(int priority) override {
        asked.push_back("own " + std::to_string(priority));
        return ownGranted;
    }
    std::optional<RealtimeKitLimits> realtimeKitLimits() override {
        asked.push_back("limits");
        return kitLimits;
    }
    // Leaves no entry in the log, so the expected lists show attempts to change the limit but not
    // readings of it.
    std::uint64_t rtTimeLimit() override { return currentRtTimeLimit; }
    bool limitRtTime(std::uint64_t usecs) override {
        asked.push_back("rttime " + std::to_string(usecs));
        return limitTakes;
    }
    bool askRealtimeKit(int priority) override {
        asked.push_back("rtkit " + std::to_string(priority));
        return kitGrants;
    }
};

// The cases are filled by position, and several neighbours are bools, so a changed field order
// would compile and silently alter their meaning. The first five fields after the name are the
// system's answers; granted and asked are what must come of them.
struct PriorityCase {
    const char* what;
    bool ownGranted;
    std::optional<RealtimeKitLimits> kitLimits;
    std::uint64_t currentRtTimeLimit;
    bool limitTakes;
    bool kitGrants;
    bool granted;
    std::vector<std::string> asked;
};

// The direct request is for 20 throughout; RealtimeKit is then asked for the lower of 20 and its
// own maximum, so a maximum of 9 gives "rtkit 9". The time limit has to be in place before that
// request: 500000 is lowered to 200000, while 100000 already fits and is left alone. A maximum
// priority or a time limit of zero ends the attempt before either step.
TEST(RealTimePriority, AsksDirectlyThenRealtimeKitWithinItsLimits) {
    const RealtimeKitLimits desktop{20, 200'000};  // rtkit's defaults
    const PriorityCase cases[] = {
        {"granted directly: RealtimeKit is not asked",
         true,
         desktop,
         kUnlimited,
         true,
         true,
         true,
         {"own 20"}},
        {"refused, no RealtimeKit",
         false,
         std::nullopt,
         kUnlimited,
         true,
         true,
         false,
         {"own 20", "limits"}},
        {"refused, RealtimeKit grants once the CPU time is limited to its maximum",
         false,
         desktop,
         kUnlimited,
         true,
         true,
         true,
         {"own 20", "limits", "rttime 200000", "rtkit 20"}},
        {"a limit above RealtimeKit's is lowered",
         false,
         desktop,
         500'000,
         true,
         true,
         true,
         {"own 20", "limits", "rttime 200000", "rtkit 20"}},
        {"a limit already within RealtimeKit's is kept",
         false,
         desktop,
         100'000,
         true,
         true,
         true,
         {"own 20", "limits", "rtkit 20"}},
        {"RealtimeKit's lower maximum priority is asked for",
         false,
         RealtimeKitLimits{9, 200'000},
         kUnlimited,
         true,
         true,
         true,
         {"own 20", "limits", "rttime 200000", "rtkit 9"}},
        {"the limit could not be set: RealtimeKit would refuse, so it is not asked",
         false,
         desktop,
         kUnlimited,
         false,
         true,
         false,
         {"own 20", "limits", "rttime 200000"}},
        {"RealtimeKit refuses",
         false,
         desktop,
         kUnlimited,
         true,
         false,
         false,
         {"own 20", "limits", "rttime 200000", "rtkit 20"}},
        {"RealtimeKit grants no real-time priority at all",
         false,
         RealtimeKitLimits{0, 200'000},
         kUnlimited,
         true,
         true,
         false,
         {"own 20", "limits"}},
        {"RealtimeKit names no CPU time limit",
         false,
         RealtimeKitLimits{20, 0},
         kUnlimited,
         true,
         true,
         false,
         {"own 20", "limits"}},
    };
    for (const PriorityCase& c : cases) {
        // A fresh object for each case, so its log starts empty.
        ScriptedRequests requests;
        requests.ownGranted = c.ownGranted;
        requests.kitLimits = c.kitLimits;
        requests.currentRtTimeLimit = c.currentRtTimeLimit;
        requests.limitTakes = c.limitTakes;
        requests.kitGrants = c.kitGrants;
        EXPECT_EQ(raiseToRealTimePriority(requests), c.granted) << c.what;
        // The vectors must match in length and order, so an extra, missing or early request fails
        // even where the outcome is right.
        EXPECT_EQ(requests.asked, c.asked) << c.what;
    }
}

}  // namespace
}  // namespace kavrel::testing
