#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ScoredPitchBackend.h"
#include "SongFormFixture.h"

namespace kavrel::testing {
namespace {

// Melody taps made while the song plays: each pass's are a take that replaces the stretch of
// the melody it covers.
class TakeTappingTest : public SongFormFixture {
  protected:
    TakeTappingTest() {
        ws().view.mode = ws().view.page = kMelodyPage;
        ws().view.snapToOnsets = false;  // the taps stay where they were made
    }

    // Without a loop: the song plays from its start, the key at t heard at song time t, until
    // a seek back to the start at clock 3000; from then it is heard at t - 3000.
    void playTapSeekBack(const std::vector<uint32_t>& songMs) {
        openSong();
        form.keyDown(kVkF2, 0);
        playFor(3.0);
        clock.advanceToMs(3000);
        for (const uint32_t ms : songMs) {
            tapAt({ms});
        }
        form.seekSong(0);
        playFor(3.0, 3000);
        clock.advanceToMs(6000);
    }

    std::vector<std::string> notes() const {
        std::vector<std::string> result = column(Field::NoteNumber);
        result.erase(result.begin());
        return result;
    }
    std::vector<std::string> lengths() const {
        std::vector<std::string> result = column(Field::Length);
        result.erase(result.begin());
        return result;
    }
};

struct PassEnd {
    const char* name;
    bool byNextTap;  // the next pass's first tap ends it, else the window's tick
};

void PrintTo(const PassEnd& c, std::ostream* os) {
    *os << c.name;
}

class LoopPassTest : public TakeTappingTest, public ::testing::WithParamInterface<PassEnd> {};

// The second pass's taps replace the first's from where they begin to B, with no question.
TEST_P(LoopPassTest, EachPassIsATakeAndItsLastNoteEndsAtB) {
    playLoopFromA();
    tapAt({100, 300, 500, 700});
    if (!GetParam().byNextTap) {
        form.tick();
        EXPECT_EQ(timings(), (std::vector<uint32_t>{1100, 1300, 1500, 1700, 2000}));
    }
    tapAt({1500, 1600});
    form.tick();
    EXPECT_EQ(timings(), (std::vector<uint32_t>{1100, 1300, 1500, 1600, 2000}));
    EXPECT_EQ(column(Field::Interval), (std::vector<std::string>{"", "200", "200", "100", "400"}));
    EXPECT_TRUE(dialogs.texts().empty());
    EXPECT_TRUE(form.song().playing());

    // Each pass is one undo step, its end at B with it.
    form.undo();
    EXPECT_EQ(timings(), (std::vector<uint32_t>{1100, 1300, 1500, 1700, 2000}));
    form.undo();
    EXPECT_TRUE(melody().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, LoopPassTest,
                         ::testing::Values(PassEnd{"ByTheTick", false},
                                           PassEnd{"ByTheNextPasssTap", true}),
                         [](const ::testing::TestParamInfo<PassEnd>& info) {
                             return std::string(info.param.name);
                         });

// An analysed melody, its pitches and marks set by the user: a take in its middle replaces the
// notes it covers and measures them in the melody's sixteenth (250 ms); undo takes the whole
// take back in one step.
TEST_F(TakeTappingTest, APunchInKeepsTheRestOfTheMelodyAndIsOneUndoStep) {
    playTapSeekBack({100, 350, 600, 850, 1100, 1600, 2100});
    form.analyse();
    ASSERT_EQ(lengths(), (std::vector<std::string>{"1", "1", "1", "1", "2", "2"}));
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 1;
    form.keyDown(kVkF8, 0);
    ws().view.selectedRow = 6;
    form.keyDown(kVkF7, 0);
    ws().list.marks.set(6, true);
    const std::vector<MelodyRow> before = melody().rows();
    dialogs.clear();

    tapAt({4350, 4850});  // heard at 1350 and 1850
    EXPECT_TRUE(form.song().playing());
    form.keyDown(kVkF2, 0);
    EXPECT_TRUE(dialogs.texts().empty());
    EXPECT_FALSE(form.song().playing()) << "F2 still reaches the song";

    EXPECT_EQ(timings(), (std::vector<uint32_t>{100, 350, 600, 850, 1100, 1350, 1850, 2100}));
    EXPECT_EQ(lengths(), (std::vector<std::string>{"1", "1", "1", "1", "1", "2", "1"}));
    EXPECT_EQ(notes(), (std::vector<std::string>{"61", "60", "60", "60", "60", "60", "59"}));
    EXPECT_TRUE(ws().list.marks.isMarked(7));
    EXPECT_FALSE(ws().list.marks.isMarked(6));
    EXPECT_EQ(std::vector<MelodyRow>(melody().rows().begin(), melody().rows().begin() + 5),
              std::vector<MelodyRow>(before.begin(), before.begin() + 5));

    form.undo();
    EXPECT_EQ(melody().rows(), before);
    EXPECT_TRUE(ws().list.marks.isMarked(6));
    form.redo();
    const std::vector<MelodyRow> punched = melody().rows();
    EXPECT_EQ(timings(), (std::vector<uint32_t>{100, 350, 600, 850, 1100, 1350, 1850, 2100}));

    // An ordinary melody for the phrase book: stored and recalled as it is.
    ws().phrase.name = "take";
    form.storePhraseAsNew();
    melody().clear();
    ws().view.selectedPhrase = 0;
    form.recallPhrase();
    EXPECT_EQ(melody().rows(), punched);
    EXPECT_TRUE(dialogs.texts().empty());
}

// Tapped elsewhere in the song, the take is a melody of its own; undo brings the last back.
// A key between two taps of one pass ends the take; the taps after it go on with the melody.
TEST_F(TakeTappingTest, TapsAfterAKeyInTheSamePassGoOnWithTheMelody) {
    openSong();
    form.keyDown(kVkF2, 0);
    playFor(3.0);
    clock.advanceToMs(3000);
    for (const uint32_t t : {100U, 300U, 500U, 700U}) {
        tapAt({t});
        form.keyDown(kVkF8, t + 50);
    }
    EXPECT_EQ(timings(), (std::vector<uint32_t>{100, 300, 500, 700}));
    EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(TakeTappingTest, ATakeAwayFromTheMelodyStartsAnotherWithoutAQuestion) {
    playTapSeekBack({100, 350, 600});
    form.analyse();
    const std::vector<MelodyRow> before = melody().rows();
    dialogs.clear();
    tapAt({5000, 5400});
    EXPECT_EQ(timings(), (std::vector<uint32_t>{2000, 2400}));
    EXPECT_EQ(column(Field::Length), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(dialogs.texts().empty());
    form.keyDown(kVkF2, 0);
    form.undo();
    EXPECT_EQ(melody().rows(), before);
}

// The new notes of a take get the song's pitches as the analysed ones did; the pitch the user
// set on the note before stays.
TEST_F(TakeTappingTest, ATakesNewNotesGetPitchSuggestions) {
    ScoredPitchBackend pitchBackend;
    pitchBackend.score = melodyScore;
    form.usePitchBackend(pitchBackend);
    openSong();
    settle();
    tapAgainstSong({500, 1000, 1500, 2000, 2500});
    form.analyse();
    ASSERT_EQ(notes(), (std::vector<std::string>{"60", "64", "67", "71"}));
    ws().view.focus = Focus::MelodyList;
    ws().view.selectedRow = 1;
    form.keyDown(kVkF8, 0);
    dialogs.clear();

    form.seekSong(0);
    form.keyDown(kVkF2, 0);
    playFor(3.0, 3000);
    clock.advanceToMs(6000);
    tapAt({4000, 4250, 4500});  // heard at 1000, 1250 and 1500
    EXPECT_EQ(notes(), (std::vector<std::string>{"61", "64", "64", "67", "71"}));
    // 67 is doubtful, as the song holds 70 there too.
    EXPECT_EQ(
        form.pitchMarks(),
        (std::vector<PitchMark>{PitchMark::None, PitchMark::None, PitchMark::Suggested,
                                PitchMark::Suggested, PitchMark::Doubtful, PitchMark::Suggested}));
    EXPECT_TRUE(dialogs.texts().empty());
}

}  // namespace
}  // namespace kavrel::testing
