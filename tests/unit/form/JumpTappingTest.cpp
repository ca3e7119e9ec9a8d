#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "SongFormFixture.h"

namespace kavrel::testing {
namespace {

// Taps made while the song jumps: the loop going back from B to A, or a seek. Every tap is
// stamped in song time, so the taps after a jump lie before (or far after) the taps before it.
class JumpTappingTest : public SongFormFixture {
  protected:
    // The song plays from its start, the key at t heard at song time t, until a seek to 10 s
    // at clock 1000: from then the key at t is heard at song time 9000 + t.
    void playThenSeekAtOneSecond(const std::vector<uint32_t>& tapsBefore) {
        openSong();
        form.keyDown(kVkF2, 0);
        playFor(1.0);
        clock.advanceToMs(1000);
        for (const uint32_t t : tapsBefore) {
            tapAt({t});
        }
        form.seekSong(10 * kSongRate);
        playFor(2.0, 1000);
        clock.advanceToMs(3000);
    }

    std::vector<std::string> intervals() const { return column(Field::Interval); }
};

TEST_F(JumpTappingTest, TheTempoAveragesOnlyIntervalsHeardWithinOnePass) {
    playLoopFromA();
    tapAt({200, 600, 1100, 1500, 1900});
    EXPECT_EQ(timings(), (std::vector<uint32_t>{1200, 1600, 1100, 1500, 1900}));
    EXPECT_EQ(intervals(), (std::vector<std::string>{" ", "400", " ", "400", "400"}));
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "400");
    EXPECT_EQ(ws().work.settings.tempo, "150");
    EXPECT_TRUE(dialogs.texts().empty());

    // Analysed as notes, the tap after the jump would have no length.
    form.analyse();
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{
                  "曲が飛んだところ（ループ・頭出し）で途切れたテンポのタップは解析できません"}));
    EXPECT_EQ(column(Field::Length), std::vector<std::string>(5, ""));
}

TEST_F(JumpTappingTest, TheFirstTempoTapAfterASeekMeasuresNothing) {
    playThenSeekAtOneSecond({200});
    tapAt({1300});
    EXPECT_EQ(intervals(), (std::vector<std::string>{" ", " "}));
    EXPECT_EQ(ws().work.settings.tempo, "0") << "no interval yet";
    tapAt({1800});
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "500");
}

struct JumpCase {
    const char* name;
    bool seek;                      // a seek at clock 1000, or the loop going back to A there
    std::vector<uint32_t> timings;  // the melody afterwards
};

void PrintTo(const JumpCase& c, std::ostream* os) {
    *os << c.name;
}

class MelodyJumpTest : public JumpTappingTest, public ::testing::WithParamInterface<JumpCase> {};

// The taps after the jump are a take: over the capture before, they replace what they cover
// (the loop's first pass ended at B); elsewhere they start a melody of their own. Either way
// nothing asks while the song plays.
TEST_P(MelodyJumpTest, TapsAfterAJumpNeverJoinTheCaptureBefore) {
    const JumpCase& c = GetParam();
    ws().view.mode = ws().view.page = kMelodyPage;
    if (c.seek) {
        playThenSeekAtOneSecond({200, 600});
        tapAt({1300, 1700});
    } else {
        playLoopFromA();
        tapAt({200, 600, 1100, 1500});
    }
    EXPECT_EQ(timings(), c.timings);
    EXPECT_EQ(melody().field(1, Field::Interval), "400");
    EXPECT_TRUE(dialogs.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Jumps, MelodyJumpTest,
                         ::testing::Values(JumpCase{"Loop", false, {1100, 1500, 2000}},
                                           JumpCase{"Seek", true, {10300, 10700}}),
                         [](const ::testing::TestParamInfo<JumpCase>& info) {
                             return std::string(info.param.name);
                         });

// The lone tap's note ran to B; the next pass's taps come before it, the last near enough to
// it (by the sixteenth "解析" would measure from the taps now) to take its place.
TEST_F(JumpTappingTest, ALoneTapBeforeTheJumpGivesWayWithoutAsking) {
    ws().view.mode = ws().view.page = kMelodyPage;
    playLoopFromA();
    tapAt({600, 1100, 1500});
    EXPECT_EQ(timings(), (std::vector<uint32_t>{1100, 1500, 2000}));
    EXPECT_TRUE(dialogs.texts().empty());
}

// The same taps with the song paused between them keep the key's own time: the first tap after
// the pause starts a run of its own rather than measuring from a song time.
TEST_F(JumpTappingTest, PausingTheSongBetweenTempoTapsStartsANewRun) {
    openSong();
    form.keyDown(kVkF2, 0);
    playFor(1.0);
    clock.advanceToMs(1000);
    tapAt({200, 600});
    form.keyDown(kVkF2, 0);
    tapAt({90000, 90400});
    EXPECT_EQ(intervals(), (std::vector<std::string>{" ", "400", " ", "400"}));
    EXPECT_EQ(ws().work.settings.quarterNoteMs, "400");
}

}  // namespace
}  // namespace kavrel::testing
