/*
 * Checks how PlaybackMap turns a stream frame into a song frame: the latest piece starting at or
 * before it gives its song frame plus its speed times the distance into it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "song/PlaybackMap.h"

namespace kavrel::testing {
namespace {

TEST(PlaybackMapTest, EachStreamFrameFollowsThePieceItFallsIn) {
    PlaybackMap map;
    map.add({1000, 0, 1.0});    // 100 % from song frame 0
    map.add({1500, 500, 0.5});  // 50 % on
    map.add({2000, 100, 0.5});  // a loop's jump back to 100
    map.add({3000, 600, 0.0});  // paused at 600
    const struct {
        std::int64_t stream;
        std::optional<double> song;
    } cases[] = {
        {999, std::nullopt}, {1000, 0.0},   {1499, 499.0}, {1500, 500.0}, {1501, 500.5},
        {1999, 749.5},       {2000, 100.0}, {2010, 105.0}, {3000, 600.0}, {9000, 600.0},
    };
    // Stream frame 1999 is 499 frames into the piece at 1500, so it gives 500 + 499 * 0.5 = 749.5.
    for (const auto& c : cases) {
        EXPECT_EQ(map.songFrameAt(c.stream), c.song) << c.stream;
    }
}

TEST(PlaybackMapTest, NothingIsKnownBeforeAnyPieceOrAfterTheRingWentRound) {
    PlaybackMap map;
    EXPECT_EQ(map.songFrameAt(0), std::nullopt);
    EXPECT_EQ(map.latest(), std::nullopt);
    // Ten pieces more than the capacity overwrite the oldest: piece 5 is gone, while piece 20
    // still answers.
    for (int i = 0; i < PlaybackMap::kCapacity + 10; ++i) {
        map.add({i * 100, i * 1000.0, 1.0});
    }
    EXPECT_EQ(map.songFrameAt(5 * 100), std::nullopt) << "overwritten";
    EXPECT_EQ(map.songFrameAt(20 * 100 + 7), 20 * 1000.0 + 7);
    ASSERT_TRUE(map.latest());
    EXPECT_EQ(map.latest()->streamFrame, (PlaybackMap::kCapacity + 9) * 100);
    map.clear();
    EXPECT_EQ(map.songFrameAt(20 * 100), std::nullopt);
}

}  // namespace
}  // namespace kavrel::testing
