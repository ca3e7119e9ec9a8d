/*
 * Checks the limits the transport puts on speed, volume and loop points when they are set. Values
 * out of range are adjusted rather than refused, so the tests set one and read back what was
 * taken.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "song/SongTransport.h"

namespace kavrel::testing {
namespace {

TEST(SongTransportTest, SpeedTakesTheNearestFivePercentStepBetweenHalfAndFull) {
    const struct {
        int asked;
        int taken;
    } cases[] = {{100, 100}, {50, 50}, {95, 95},   {97, 95}, {98, 100}, {52, 50},
                 {53, 55},   {73, 75}, {120, 100}, {49, 50}, {0, 50},   {-40, 50}};
    for (const auto& c : cases) {
        SongTransport transport;
        EXPECT_EQ(transport.setSpeedPercent(c.asked), c.taken) << c.asked;
        EXPECT_EQ(transport.speedPercent(), c.taken) << c.asked;
    }
}

TEST(SongTransportTest, VolumeStaysBetweenSilentAndFull) {
    const struct {
        float asked;
        float taken;
    } cases[] = {{0.5F, 0.5F}, {1.5F, 1.0F}, {-1.0F, 0.0F}, {NAN, 0.0F}, {INFINITY, 0.0F}};
    for (const auto& c : cases) {
        SongTransport transport;
        transport.setVolume(c.asked);
        EXPECT_EQ(transport.volume(), c.taken) << c.asked;
    }
}

TEST(SongTransportTest, LoopTakesTheEarlierPointAsAAndPlaysOnlyWhenOnWithBAfterA) {
    const struct {
        std::int64_t a, b;
        bool on;
        std::int64_t start, end;
        bool plays;
    } cases[] = {
        {100, 200, true, 100, 200, true},   {200, 100, true, 100, 200, true},
        {100, 200, false, 100, 200, false}, {150, 150, true, 150, 150, false},
        {-50, 10, true, 0, 10, true},
    };
    for (const auto& c : cases) {
        SongTransport transport;
        transport.setLoop(c.a, c.b, c.on);
        const SongTransport::Loop loop = transport.loop();
        EXPECT_EQ(loop.start, c.start) << c.a << " " << c.b;
        EXPECT_EQ(loop.end, c.end) << c.a << " " << c.b;
        EXPECT_EQ(loop.plays(), c.plays) << c.a << " " << c.b;
    }
    SongTransport transport;
    transport.setLoop(10, 20, false);
    // Switching on must reuse the points stored while the loop was off.
    transport.setLoopOn(true);
    EXPECT_TRUE(transport.loop().plays());
    EXPECT_EQ(transport.loop().start, 10);
}

}  // namespace
}  // namespace kavrel::testing
