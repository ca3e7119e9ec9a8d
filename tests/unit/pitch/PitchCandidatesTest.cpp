#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"

namespace kavrel::testing {
namespace {

int frameAt(double ms) {
    return static_cast<int>(
        std::floor(model_windows::frameOfSample(ms * NoteModel::kSampleRate / 1000.0)));
}

// Activations drawn by hand: a pitch sounding at a level over a span of ms, starting with an
// onset or without one (held on from before).
struct DrawnActivations {
    PitchActivations a;

    explicit DrawnActivations(double ms) {
        a.frames = frameAt(ms);
        a.notes.assign(static_cast<std::size_t>(a.frames) * PitchActivations::kPitches, 0.0F);
        a.onsets.assign(a.notes.size(), 0.0F);
    }

    DrawnActivations& sound(int midi, double fromMs, double toMs, float level, bool attack = true) {
        const int pitch = midi - PitchActivations::kLowestMidiNote;
        for (int f = frameAt(fromMs); f < frameAt(toMs); ++f) {
            a.notes[static_cast<std::size_t>(f * PitchActivations::kPitches + pitch)] = level;
        }
        if (attack) {
            a.onsets[static_cast<std::size_t>(frameAt(fromMs) * PitchActivations::kPitches +
                                              pitch)] = 0.9F;
        }
        return *this;
    }

    // A voice wavering (vibrato) between two semitones without a new attack: `lowMs` in the
    // lower one, then `highMs` in the upper one, louder there, over and over.
    DrawnActivations& waver(int lower, double fromMs, double toMs, double lowMs, double highMs,
                            float lowLevel, float highLevel) {
        for (double at = fromMs; at < toMs; at += lowMs + highMs) {
            sound(lower, at, std::min(toMs, at + lowMs), lowLevel, false);
            sound(lower + 1, std::min(toMs, at + lowMs), std::min(toMs, at + lowMs + highMs),
                  highLevel, false);
        }
        return *this;
    }
};

struct Case {
    const char* name;
    DrawnActivations drawn;
    PitchCandidateOptions options;
    std::vector<int> firstNotes;  // of the note from 500 to 1000 ms
};

TEST(PitchCandidates, RankThePitchesOfEachNote) {
    PitchCandidateOptions upperRange;
    upperRange.lowestNote = 60;
    upperRange.highestNote = 72;
    const std::vector<Case> cases = {
        {"best first",
         DrawnActivations(2000)
             .sound(67, 500, 1000, 0.5F)
             .sound(64, 500, 1000, 0.9F)
             .sound(72, 500, 1000, 0.2F),
         {},
         {64, 67, 72}},
        {"a bass and a whistle outside the melody's range",
         DrawnActivations(2000)
             .sound(36, 500, 1000, 1)
             .sound(96, 500, 1000, 1)
             .sound(62, 500, 1000, 0.4F),
         {},
         {62}},
        {"a range of the caller's",
         DrawnActivations(2000)
             .sound(55, 500, 1000, 1)
             .sound(74, 500, 1000, 1)
             .sound(65, 500, 1000, 0.4F),
         upperRange,
         {65}},
        // The octave loses first place but stays the alternative a user would pick.
        {"an overtone an octave up",
         DrawnActivations(2000)
             .sound(64, 500, 1000, 0.8F)
             .sound(76, 500, 1000, 0.7F)
             .sound(71, 500, 1000, 0.5F),
         {},
         {64, 76, 71}},
        {"an undertone an octave down",
         DrawnActivations(2000)
             .sound(52, 500, 1000, 0.7F)
             .sound(64, 500, 1000, 0.8F)
             .sound(59, 500, 1000, 0.5F),
         {},
         {64, 52, 59}},
        {"a pad held from before over a softer melody",
         DrawnActivations(2000).sound(55, 0, 2000, 0.9F).sound(67, 500, 1000, 0.4F),
         {},
         {67}},
        {"a pad chord that begins with the note and rings on past it",
         DrawnActivations(2000).sound(55, 500, 2000, 0.9F).sound(67, 500, 1000, 0.4F),
         {},
         {67}},
        // Held into the note and on past it, the pad's share is taken off once, not twice.
        {"a melody note on a pitch the pad holds through it",
         DrawnActivations(2000)
             .sound(60, 0, 2000, 0.3F, false)
             .sound(60, 500, 1000, 0.7F, false)
             .sound(64, 500, 1000, 0.6F)
             .sound(71, 500, 1000, 0.3F, false)
             .sound(69, 500, 1000, 0.28F, false),
         {},
         {64, 60, 71}},
        {"the notes around it do not count",
         DrawnActivations(2000)
             .sound(60, 0, 500, 1)
             .sound(62, 500, 1000, 0.5F)
             .sound(65, 1000, 2000, 1),
         {},
         {62}},
        {"a vibrato sung mostly in the lower semitone, louder in the upper",
         DrawnActivations(2000).waver(66, 500, 1000, 70, 46, 0.5F, 0.9F),
         {},
         {66, 67}},
        {"a note repeated keeps its pitch",
         DrawnActivations(2000)
             .sound(60, 0, 500, 0.8F)
             .sound(60, 500, 1000, 0.8F)
             .sound(60, 1000, 1500, 0.8F)
             .sound(48, 0, 2000, 0.5F),
         {},
         {60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = pitchCandidates(c.drawn.a, {0, 500, 1000, 1500}, c.options);
        ASSERT_EQ(found.size(), 3U);
        const std::vector<int>& notes = found[1].notes;
        ASSERT_EQ(notes.size(), 3U);
        EXPECT_EQ(std::vector<int>(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(
                                                                      c.firstNotes.size())),
                  c.firstNotes);
        for (const int note : notes) {
            EXPECT_GE(note, c.options.lowestNote);
            EXPECT_LE(note, c.options.highestNote);
        }
    }
}

// The note from 500 to 1000 ms, tapped as people tap: late, or on a note whose pitch moves.
struct TappedCase {
    const char* name;
    DrawnActivations drawn;
    std::vector<double> taps;
    int first;
};

TEST(PitchCandidates, EachNoteIsHeardFromItsOwnStart) {
    const std::vector<TappedCase> cases = {
        // The span from the tap leaves the attack out and finds the piano note already
        // fading, as if held from before: the pad, held as well, sounds louder.
        {"a piano note over a pad, tapped 70 ms late",
         DrawnActivations(2000)
             .sound(55, 0, 1000, 0.5F)
             .sound(57, 1000, 2000, 0.5F)
             .sound(64, 0, 500, 0.8F)
             .sound(67, 500, 600, 0.8F)
             .sound(67, 600, 1000, 0.35F, false)
             .sound(69, 1000, 1500, 0.8F),
         {70, 570, 1070, 1570},
         67},
        // A chord of the backing struck 70 ms after a tap 110 ms late is nearer the tap, but
        // taps come late far more than early: the note starts where it was struck before it.
        {"a backing's chord struck just after a late tap",
         DrawnActivations(2000)
             .sound(60, 0, 500, 0.8F)
             .sound(67, 500, 1000, 0.5F)
             .sound(72, 680, 1000, 0.5F)
             .sound(69, 1000, 1500, 0.8F),
         {0, 610, 1030, 1500},
         67},
        // The attack lands on the pitch the voice glides up from.
        {"a glide into a note",
         DrawnActivations(2000)
             .sound(60, 0, 500, 0.8F)
             .sound(62, 500, 620, 0.9F)
             .sound(64, 620, 1000, 0.6F, false)
             .sound(65, 1000, 1500, 0.8F),
         {0, 500, 1000, 1500},
         64},
    };
    for (const TappedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = pitchCandidates(c.drawn.a, c.taps);
        ASSERT_EQ(found.size(), 3U);
        ASSERT_FALSE(found[1].notes.empty());
        EXPECT_EQ(found[1].notes.front(), c.first);
    }
}

TEST(PitchCandidates, ASilentNoteIsDoubtfulAndAClearOneSure) {
    const DrawnActivations drawn = DrawnActivations(2000).sound(64, 500, 1000, 0.9F);
    const auto found = pitchCandidates(drawn.a, {0, 500, 1000});
    ASSERT_EQ(found.size(), 2U);
    EXPECT_LT(found[0].confidence, 0.1);
    EXPECT_GT(found[1].confidence, 0.7);
    EXPECT_EQ(found[1].notes.front(), 64);
}

// Doubt follows how far the first stands above the second, not how loud it is: a soft voice
// far from anything else is sure, a loud note beside another as loud is not.
TEST(PitchCandidates, DoubtFollowsTheLeadOverTheSecond) {
    const DrawnActivations drawn = DrawnActivations(2000)
                                       .sound(64, 0, 500, 0.35F)
                                       .sound(67, 500, 1000, 0.9F)
                                       .sound(71, 500, 1000, 0.85F);
    const auto found = pitchCandidates(drawn.a, {0, 500, 1000});
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].notes.front(), 64);
    EXPECT_GE(found[0].confidence, 0.4);
    EXPECT_LT(found[1].confidence, 0.4);
}

// A voice that attacks the upper semitone and then wavers, mostly in the lower: the scores put
// the upper first, the pitch centres on the lower, and the note is worth a listen.
TEST(PitchCandidates, ANoteWhoseCentreAndScoresDisagreeIsDoubtful) {
    DrawnActivations drawn(2000);
    drawn.waver(66, 500, 1000, 70, 46, 0.5F, 0.9F).sound(67, 500, 520, 0.9F);
    const auto found = pitchCandidates(drawn.a, {0, 500, 1000});
    ASSERT_EQ(found.size(), 2U);
    ASSERT_FALSE(found[1].notes.empty());
    EXPECT_EQ(found[1].notes.front(), 66);
    EXPECT_LT(found[1].confidence, 0.4);
}

TEST(PitchCandidates, NotesWithoutFramesOfTheirOwnGetNone) {
    const DrawnActivations drawn = DrawnActivations(1000).sound(64, 0, 1000, 0.9F);
    // Past the song's end, and shorter than a frame.
    const auto found = pitchCandidates(drawn.a, {0, 500, 500.5, 1200, 1500});
    ASSERT_EQ(found.size(), 4U);
    EXPECT_EQ(found[0].notes.front(), 64);
    EXPECT_TRUE(found[1].notes.empty());
    EXPECT_TRUE(found[3].notes.empty());
    EXPECT_EQ(found[3].confidence, 0);
    EXPECT_TRUE(pitchCandidates(drawn.a, {100}).empty());
    // Times no song has give nothing rather than overflow.
    for (const auto& far : pitchCandidates(drawn.a, {1e12, 1e300, NAN, INFINITY})) {
        EXPECT_TRUE(far.notes.empty());
    }
}

}  // namespace
}  // namespace kavrel::testing
