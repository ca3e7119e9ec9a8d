// The two rules as numbers: tap intervals in, note lengths out.
#include <gtest/gtest.h>

#include "analysis/Quantisation.h"

namespace kavrel {
namespace {

std::vector<uint32_t> lengthsOf(const Quantisation& q) {
    std::vector<uint32_t> lengths;
    for (const NoteLength& note : q.notes) {
        lengths.push_back(note.sixteenths);
    }
    return lengths;
}

// Tunes tapped by hand: each interval is off by up to ±40 ms, and the quarter note is what
// sixteen tempo taps averaged to, a little off too.
TEST(TempoRule, JitteredTapsGiveTheTunesLengths) {
    struct Case {
        const char* tune;
        int32_t quarterNoteMs;
        std::vector<uint32_t> intervals, lengths;
    };
    const Case cases[] = {
        {"eighths, quarters and halves at 100 bpm",
         600,
         {325, 276, 618, 290, 331, 572, 1224, 2372, 262, 638},
         {2, 2, 4, 2, 2, 4, 8, 16, 2, 4}},
        {"sixteenths and dotted notes at 120 bpm, tempo tapped 3 ms short",
         497,
         {141, 104, 262, 351, 139, 522, 731, 236, 1018},
         {1, 1, 2, 3, 1, 4, 6, 2, 8}},
        {"a slow waltz at 60 bpm", 1003, {1037, 1962, 1040, 2961, 534, 468}, {4, 8, 4, 12, 2, 2}},
        {"one long note", 600, {2440}, {16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tune);
        const Quantisation q = quantise(c.intervals, {UnitRule::Tempo, c.quarterNoteMs});
        EXPECT_TRUE(q.refusal.empty()) << q.refusal;
        EXPECT_EQ(q.sixteenthMs, static_cast<uint32_t>(c.quarterNoteMs) / 4);
        EXPECT_EQ(lengthsOf(q), c.lengths);
    }
}

TEST(TempoRule, TheShortestRuleGetsTheSameTapsWrongWhateverTheMinimumNote) {
    // The shortest eighth, 262 ms, taken for a sixteenth under the default minimum note.
    const std::vector<uint32_t> taps{325, 276, 618, 290, 331, 572, 1224, 2372, 262, 638};
    const Quantisation shortest = quantise(taps, {UnitRule::Shortest, 600});
    EXPECT_EQ(shortest.shortest, 262u);
    EXPECT_EQ(lengthsOf(shortest), (std::vector<uint32_t>{1, 1, 2, 1, 1, 2, 5, 9, 1, 2}));
    const Quantisation tempo = quantise(taps, {UnitRule::Tempo, 600, NoteValue::Half});
    EXPECT_EQ(tempo.shortest, 262u);
    EXPECT_EQ(lengthsOf(tempo), (std::vector<uint32_t>{2, 2, 4, 2, 2, 4, 8, 16, 2, 4}));
}

TEST(TempoRule, CorrectionIsHundredthsOfTheTemposSixteenth) {
    const Quantisation q = quantise({224, 225, 74, 76}, {UnitRule::Tempo, 600});
    ASSERT_EQ(q.notes.size(), 4u);
    EXPECT_EQ(q.notes[0].correction, 149u);
    EXPECT_EQ(q.notes[0].sixteenths, 1u);
    EXPECT_EQ(q.notes[1].correction, 150u);
    EXPECT_EQ(q.notes[1].sixteenths, 2u);  // half a sixteenth rounds up
    // A double tap gets no length at all rather than pushing the rest a sixteenth on.
    EXPECT_EQ(q.notes[2].sixteenths, 0u);
    EXPECT_EQ(q.notes[3].sixteenths, 1u);
}

TEST(TempoRule, RefusesWithoutATempo) {
    for (int32_t quarter : {0, 3, -600}) {
        SCOPED_TRACE(quarter);
        const Quantisation q = quantise({300, 600}, {UnitRule::Tempo, quarter});
        EXPECT_EQ(q.refusal, kNoTempoMessage);
        EXPECT_TRUE(q.notes.empty());
        EXPECT_EQ(q.sixteenthMs, 0u);
    }
    // The fastest tempo there is: a sixteenth of one millisecond.
    EXPECT_EQ(lengthsOf(quantise({3, 8}, {UnitRule::Tempo, 4})), (std::vector<uint32_t>{3, 8}));
}

TEST(TempoRule, AnIntervalOfZeroGivesNoLengthsUnderEitherRule) {
    // Rows entered by hand carry an interval of 0: there is nothing to measure.
    for (UnitRule rule : {UnitRule::Tempo, UnitRule::Shortest}) {
        const Quantisation q = quantise({300, 0, 600}, {rule, 600});
        EXPECT_EQ(q.shortest, 0u);
        EXPECT_TRUE(q.notes.empty());
        EXPECT_TRUE(q.refusal.empty());
    }
}

}  // namespace
}  // namespace kavrel
