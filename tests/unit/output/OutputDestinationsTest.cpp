/*
 * Checks that pickDestination returns the chosen output while it is on offer, else the first one
 * offered, and an empty string when there is none.
 */
#include <gtest/gtest.h>

#include "output/OutputDestinations.h"

namespace kavrel {
namespace {

TEST(OutputDestinations, TheChoiceWhileItIsOfferedElseTheFirst) {
    // The first entry is what an empty or vanished choice falls back to.
    const std::vector<std::string> offered = {"内蔵シンセサイザー (FluidSynth)", "KavrelTestIn:in"};
    struct Case {
        const char* name;
        std::vector<std::string> available;
        std::string chosen;
        std::string opened;
    } cases[] = {
        {"the choice offered", offered, "KavrelTestIn:in", "KavrelTestIn:in"},
        {"the default (no choice)", offered, "", offered.front()},
        {"a port that was unplugged", offered, "a port that was unplugged", offered.front()},
        {"nothing offered", {}, "KavrelTestIn:in", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickDestination(c.available, c.chosen), c.opened);
    }
}

}  // namespace
}  // namespace kavrel
