#include "editing/PunchIn.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Quantisation.h"
#include "model/DecimalText.h"

namespace kavrel {
namespace {

constexpr std::uint32_t kSixteenthMs = 250;

// Seven taps in song time, analysed with a sixteenth of 250 ms: lengths 1 1 1 1 2 2, each note
// told apart by its note number (61 to 66). Rows 1 and 6 are marked; row 5's pitch is
// suggested, row 6's the user's.
MarkedMelody analysedMelody() {
    const std::vector<std::uint32_t> taps{100, 350, 600, 850, 1100, 1600, 2100};
    MarkedMelody melody;
    for (std::size_t k = 0; k < taps.size(); ++k) {
        MelodyRow row;
        row[Field::Timing] = toText(taps[k]);
        if (k > 0) {
            const std::uint32_t interval = taps[k] - taps[k - 1];
            const NoteLength length = noteLength(interval, kSixteenthMs);
            row[Field::Interval] = toText(interval);
            row[Field::Correction] = toText(length.correction);
            row[Field::Length] = toText(length.sixteenths);
            row[Field::Octave] = "4";
            row[Field::PitchName] = "x";
            row[Field::NoteNumber] = toText(60 + static_cast<int>(k));
        }
        melody.rows.push_back(row);
    }
    melody.marks.set(1, true);
    melody.marks.set(6, true);
    PitchGuess suggested;
    suggested.tapMs = 1600;
    suggested.state = PitchGuess::State::Suggested;
    suggested.noteNumber = "65";
    PitchGuess users;
    users.tapMs = 2100;
    users.state = PitchGuess::State::Users;
    users.noteNumber = "66";
    melody.guesses.rows = {suggested, users};
    return melody;
}

std::vector<std::string> columnOf(const MarkedMelody& melody, Field f, bool withStartRow) {
    std::vector<std::string> result;
    for (std::size_t k = withStartRow ? 0 : 1; k < melody.rows.size(); ++k) {
        result.push_back(melody.rows[k][f]);
    }
    return result;
}

std::vector<int> markedRows(const MarkedMelody& melody) {
    std::vector<int> rows;
    for (int k = 0; k < static_cast<int>(melody.rows.size()); ++k) {
        if (melody.marks.isMarked(k)) {
            rows.push_back(k);
        }
    }
    return rows;
}

struct PunchCase {
    const char* name;
    Take take;
    std::vector<std::string> timings;
    std::vector<std::string> lengths;      // note rows
    std::vector<std::string> noteNumbers;  // note rows: 60 is a new note
    std::vector<int> marked;
    std::vector<std::uint32_t> guessTaps;
};

void PrintTo(const PunchCase& c, std::ostream* os) {
    *os << c.name;
}

class PunchInTest : public ::testing::TestWithParam<PunchCase> {};

TEST_P(PunchInTest, TheTakeReplacesTheStretchItCoversAndNothingElse) {
    const PunchCase& c = GetParam();
    const MarkedMelody melody = analysedMelody();
    const std::optional<MarkedMelody> made =
        punchIn(melody, c.take, sameTapMs(melody.rows, std::nullopt));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(columnOf(*made, Field::Timing, true), c.timings);
    EXPECT_EQ(columnOf(*made, Field::Length, false), c.lengths);
    EXPECT_EQ(columnOf(*made, Field::NoteNumber, false), c.noteNumbers);
    EXPECT_EQ(markedRows(*made), c.marked);
    std::vector<std::uint32_t> guessTaps;
    for (const PitchGuess& guess : made->guesses.rows) {
        guessTaps.push_back(guess.tapMs);
        if (guess.tapMs == 2100 && made->rows.back()[Field::NoteNumber] == "66") {
            EXPECT_EQ(guess.state, PitchGuess::State::Users);
        }
    }
    EXPECT_EQ(guessTaps, c.guessTaps);
}

INSTANTIATE_TEST_SUITE_P(
    Takes, PunchInTest,
    ::testing::Values(
        // The note sounding at the take's start ends there, the one sounding at its end starts
        // there: both keep pitch and mark, and are measured again.
        PunchCase{"InsideTwoNotes",
                  Take{{1350, 1850}, std::nullopt},
                  {"100", "350", "600", "850", "1100", "1350", "1850", "2100"},
                  {"1", "1", "1", "1", "1", "2", "1"},
                  {"61", "62", "63", "64", "65", "60", "66"},
                  {1, 7},
                  {1350, 1850, 2100}},
        // Taps on the melody's own: the notes between are new, the ones around keep their
        // lengths.
        PunchCase{"OnTheMelodysTaps",
                  Take{{600, 850, 1100}, std::nullopt},
                  {"100", "350", "600", "850", "1100", "1600", "2100"},
                  {"1", "1", "1", "1", "2", "2"},
                  {"61", "62", "60", "60", "65", "66"},
                  {1, 6},
                  {850, 1100, 1600, 2100}},
        // A single tap starts a note: the one it falls in becomes two of its pitch.
        PunchCase{"SingleTap",
                  Take{{1350}, std::nullopt},
                  {"100", "350", "600", "850", "1100", "1350", "1600", "2100"},
                  {"1", "1", "1", "1", "1", "1", "2"},
                  {"61", "62", "63", "64", "65", "65", "66"},
                  {1, 7},
                  {1350, 1600, 2100}},
        // Looped: the take's last tap's note ends at B, not at a tap of the next pass.
        PunchCase{"SingleTapToB",
                  Take{{1350}, 1850},
                  {"100", "350", "600", "850", "1100", "1350", "1850", "2100"},
                  {"1", "1", "1", "1", "1", "2", "1"},
                  {"61", "62", "63", "64", "65", "60", "66"},
                  {1, 7},
                  {1350, 1850, 2100}},
        // B lies within three quarters of a sixteenth of the melody's next note start: the
        // note ends there, where it was heard to end.
        PunchCase{"ToBNearTheNextTap",
                  Take{{1350}, 2000},
                  {"100", "350", "600", "850", "1100", "1350", "2100"},
                  {"1", "1", "1", "1", "1", "3"},
                  {"61", "62", "63", "64", "65", "60"},
                  {1},
                  {1350, 2100}},
        // Begun before the melody: the take's first tap is its start now.
        PunchCase{"FromBeforeTheStart",
                  Take{{0, 600}, std::nullopt},
                  {"0", "600", "850", "1100", "1600", "2100"},
                  {"2", "1", "1", "2", "2"},
                  {"60", "63", "64", "65", "66"},
                  {5},
                  {600, 1600, 2100}}),
    [](const ::testing::TestParamInfo<PunchCase>& info) { return std::string(info.param.name); });

TEST(PunchIn, ATakeOutsideTheMelodyIsAMelodyOfItsOwn) {
    EXPECT_FALSE(punchIn(analysedMelody(), Take{{2500, 2750}, std::nullopt}, 125).has_value());
    EXPECT_FALSE(punchIn(MarkedMelody{}, Take{{100, 200}, std::nullopt}, 125).has_value());

    const MarkedMelody own = melodyOfTake(Take{{2500, 2750}, 3000});
    EXPECT_EQ(columnOf(own, Field::Timing, true),
              (std::vector<std::string>{"2500", "2750", "3000"}));
    EXPECT_EQ(columnOf(own, Field::Interval, true), (std::vector<std::string>{"", "250", "250"}));
    EXPECT_EQ(columnOf(own, Field::Length, false), (std::vector<std::string>{"", ""}));
}

// Before an analysis, the sixteenth "解析" would measure now (200 ms here) says which taps are
// one: without it the take's first tap, 60 ms after the melody's, would leave a sliver.
TEST(PunchIn, TapsNotYetAnalysedAreReplacedAsTaps) {
    const MarkedMelody taps = melodyOfTake(Take{{1100, 1300, 1500, 1700}, 2000});
    const std::optional<std::uint32_t> sixteenth =
        tappedSixteenthMs(taps.rows, NoteValue::Sixteenth, NoteValue::Sixteenth);
    EXPECT_EQ(sixteenth, 200u);
    const Take take{{1560, 1800}, 2000};
    EXPECT_EQ(sameTapMs(taps.rows, sixteenth), 150u);
    const std::optional<MarkedMelody> made = punchIn(taps, take, sameTapMs(taps.rows, sixteenth));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(columnOf(*made, Field::Timing, true),
              (std::vector<std::string>{"1100", "1300", "1560", "1800", "2000"}));
    EXPECT_EQ(columnOf(*made, Field::Interval, true),
              (std::vector<std::string>{"", "200", "260", "240", "200"}));
    EXPECT_EQ(columnOf(*made, Field::NoteNumber, false), std::vector<std::string>(4, ""));
    EXPECT_TRUE(made->guesses.rows.empty());

    EXPECT_EQ(columnOf(*punchIn(taps, take, 0), Field::Timing, true),
              (std::vector<std::string>{"1100", "1300", "1500", "1560", "1800", "2000"}));
}

TEST(PunchIn, TheSixteenthIsReadBackFromTheAnalysis) {
    EXPECT_EQ(analysedSixteenthMs(analysedMelody().rows), kSixteenthMs);
    EXPECT_EQ(sameTapMs(analysedMelody().rows, 400), 188u) << "three quarters of its own";
    EXPECT_EQ(analysedSixteenthMs(melodyOfTake(Take{{100, 200}, std::nullopt}).rows), std::nullopt);
}

}  // namespace
}  // namespace kavrel
