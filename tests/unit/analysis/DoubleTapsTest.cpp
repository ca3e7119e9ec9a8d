// Which tap intervals the list shows as likely double taps.
#include <gtest/gtest.h>

#include "analysis/DoubleTaps.h"
#include "analysis/Quantisation.h"

namespace kavrel {
namespace {

// The limit is strict: exactly 40 % of the sixteenth no longer counts, while two taps within one
// tick, an interval of 0, do.
TEST(DoubleTaps, ShorterThanFortyPercentOfTheTemposSixteenth) {
    // 600 ms a quarter: a sixteenth of 150, 40 % of it 60.
    EXPECT_TRUE(likelyDoubleTap(59, 150));
    EXPECT_FALSE(likelyDoubleTap(60, 150));
    EXPECT_TRUE(likelyDoubleTap(0, 150));
    // The bit pattern of -1 is the longest interval here; a signed comparison would put it below
    // the limit.
    EXPECT_FALSE(likelyDoubleTap(4294967295u, 150));
}

TEST(DoubleTaps, OnlyUnanalysedMelodyRowsWhileATempoIsKnown) {
    auto list = [](std::vector<MelodyRow> rows) {
        MelodyList melody;
        melody.replaceAll(std::move(rows));
        return melody;
    };
    auto tap = [](const char* interval) { return MelodyRow{{"0", interval, "", "", "", "", ""}}; };
    const MelodyRow start{{"1000", "", "", "", "", "", ""}};
    // At 600 ms a quarter the limit is 60, so only 40 and 59 are marked; the unreadable "x" is
    // passed over without an error.
    const MelodyList capture =
        list({start, tap("310"), tap("40"), tap("59"), tap("60"), tap("x"), tap("-1")});
    struct Case {
        const char* what;
        // Held by reference, so the lists must be named locals that outlive the cases.
        const MelodyList& melody;
        const char* quarter;
        std::vector<bool> suspect;
    };
    // A length of 0 is still a length, so row 1 is not marked, but the equally short row 2 without
    // one is.
    const MelodyList analysed =
        list({start, MelodyRow{{"0", "40", "26", "0", "4", "C", "60"}}, tap("40")});
    // An interval of one blank in the first row tells tempo taps from a capture.
    const MelodyList tempoTaps = list({MelodyRow{{"1000", " ", "", "", "", "", ""}}, tap("20")});
    const Case cases[] = {
        {"a capture", capture, "600", {false, false, true, true, false, false, false}},
        {"no tempo yet", capture, "0", std::vector<bool>(7, false)},
        {"an unreadable tempo", capture, "abc", std::vector<bool>(7, false)},
        {"a row that has a length", analysed, "600", {false, false, true}},
        {"taps of the Tempo page", tempoTaps, "600", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(likelyDoubleTapRows(c.melody, c.quarter), c.suspect);
    }
}

}  // namespace
}  // namespace kavrel
