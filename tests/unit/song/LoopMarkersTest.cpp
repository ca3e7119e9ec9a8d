/*
 * Checks the text form of the loop markers, one line per loop with number, A, B and name split by
 * tabs, and the helpers that clean a name and find a free number. Numbers in the text count from 1
 * and the array from 0, so loop 3 sits in markers[2].
 */
#include <gtest/gtest.h>

#include <string>

#include "song/LoopMarkers.h"

namespace kavrel::testing {
namespace {

TEST(LoopMarkersTest, KeptLoopsReadBackAsTheyWere) {
    LoopMarkers markers;
    markers[0] = LoopMarker{"サビ", 44100, 88200};
    markers[4] = LoopMarker{"", 0, 1000};
    markers[8] = LoopMarker{"Aメロ 2回目", 123456789012, 123456789999};
    const std::string text = loopMarkersText(markers);
    EXPECT_EQ(text.substr(0, text.find('\n')), "1\t44100\t88200\tサビ");
    EXPECT_EQ(parseLoopMarkers(text), markers);
}

// A settings file edited by hand: what reads as a loop is kept, the rest left out.
TEST(LoopMarkersTest, LinesThatDoNotReadAreLeftOut) {
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"no number", "\t1\t2\tx"},
        {"number 0", "0\t1\t2\tx"},
        {"number 10", "10\t1\t2\tx"},
        {"B before A", "2\t500\t100\tx"},
        {"B at A", "2\t500\t500\tx"},
        {"negative A", "2\t-5\t100\tx"},
        {"not a number", "2\t1O\t100\tx"},
        {"a field short", "2\t1\t100"},
        {"past 64 bits", "2\t1\t99999999999999999999\tx"},
    };
    for (const auto& c : cases) {
        // A good line for loop 3 follows each bad one, so every case also shows that reading goes
        // on after a line is dropped.
        const LoopMarkers read = parseLoopMarkers(c.line + "\n3\t10\t20\tkept\n");
        EXPECT_FALSE(read[1]) << c.what;
        ASSERT_TRUE(read[2]) << c.what;
        EXPECT_EQ(*read[2], (LoopMarker{"kept", 10, 20})) << c.what;
    }
    EXPECT_EQ(parseLoopMarkers("4\t1\t2\tlast line without its break")[3]->name,
              "last line without its break");
}

TEST(LoopMarkersTest, NamesKeepToTheirLine) {
    EXPECT_EQ(loopName("a\tb\nc\rd"), "a b c d");
    const std::string long60(60, 'x');
    EXPECT_EQ(loopName(long60), std::string(kLoopNameLength, 'x'));
    std::string japanese;
    for (int i = 0; i < 50; ++i) {
        japanese += "あ";
    }
    // The limit counts characters, not bytes: each of these takes 3 bytes in UTF-8, so the size is
    // three times the limit.
    EXPECT_EQ(loopName(japanese).size(), kLoopNameLength * 3) << "cut between characters";
}

TEST(LoopMarkersTest, TheFirstFreeNumber) {
    LoopMarkers markers;
    EXPECT_EQ(freeLoopNumber(markers), 1);
    markers[0] = LoopMarker{"", 0, 1};
    markers[2] = LoopMarker{"", 0, 1};
    // Slots 0 and 2 are taken, so the lowest gap is slot 1, which is number 2.
    EXPECT_EQ(freeLoopNumber(markers), 2);
    markers.fill(LoopMarker{"", 0, 1});
    EXPECT_EQ(freeLoopNumber(markers), std::nullopt);
}

}  // namespace
}  // namespace kavrel::testing
