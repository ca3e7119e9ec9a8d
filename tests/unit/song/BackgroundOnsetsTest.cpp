/*
 * Runs BackgroundOnsets on a fake detection and checks what remains after wait(): a curve and
 * progress 1.0 when the work completes, no curve after a cancel or when the detection or song is
 * null. The work goes on beside the test, so each test waits before it reads the final state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "FakeOnsetDetection.h"
#include "song/BackgroundOnsets.h"
#include "song/Song.h"

namespace kavrel::testing {
namespace {

TEST(BackgroundOnsetsTest, GivesTheCurveOnceDone) {
    const OnsetCurve curve{5, 10, {0.1F, 1.0F, 0.2F}};
    auto song = std::make_shared<Song>(44100, 0, 1000);
    BackgroundOnsets onsets(std::make_shared<FakeOnsetDetection>(curve), song);
    onsets.wait();
    EXPECT_TRUE(onsets.isFinished());
    EXPECT_EQ(onsets.progress(), 1.0);
    ASSERT_TRUE(onsets.curve());
    EXPECT_EQ(onsets.curve()->strength, curve.strength);
    EXPECT_EQ(onsets.curve()->firstMs, 5);
}

TEST(BackgroundOnsetsTest, ACancelStopsItHalfWayWithoutACurve) {
    auto detection = std::make_shared<FakeOnsetDetection>(OnsetCurve{0, 10, {1.0F}});
    detection->held = true;
    BackgroundOnsets onsets(detection, std::make_shared<Song>(44100, 0, 1000));
    // Progress above 0 shows the detection has begun, so the cancel below lands in the middle of
    // the work and not before it.
    while (onsets.progress() == 0) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(onsets.isFinished());
    EXPECT_FALSE(onsets.curve());
    onsets.cancel();
    onsets.wait();
    EXPECT_TRUE(onsets.isFinished());
    // A cancelled run counts as finished too, so only progress and the missing curve tell it from
    // a completed one.
    EXPECT_LT(onsets.progress(), 1.0);
    EXPECT_FALSE(onsets.curve());
}

TEST(BackgroundOnsetsTest, NoDetectionOrSongGivesNothing) {
    BackgroundOnsets withoutDetection(nullptr, std::make_shared<Song>(44100, 0, 1000));
    withoutDetection.wait();
    EXPECT_TRUE(withoutDetection.isFinished());
    EXPECT_FALSE(withoutDetection.curve());
    BackgroundOnsets withoutSong(std::make_shared<FakeOnsetDetection>(OnsetCurve{}), nullptr);
    withoutSong.wait();
    EXPECT_FALSE(withoutSong.curve());
}

}  // namespace
}  // namespace kavrel::testing
