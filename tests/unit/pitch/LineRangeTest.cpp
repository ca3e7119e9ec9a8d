#include <gtest/gtest.h>

#include <cmath>

#include "pitch/LineRange.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"

namespace kavrel::testing {
namespace {

int frameAt(double ms) {
    return static_cast<int>(
        std::floor(model_windows::frameOfSample(ms * NoteModel::kSampleRate / 1000.0)));
}

constexpr double kNoteMs = 400;

// A line of notes kNoteMs apart as the note model hears them: each pitch sounding from its
// attack, and beside it what else the model hears in the note (an overtone, a bass).
struct HeardLine {
    PitchActivations a;
    std::vector<double> taps;

    explicit HeardLine(const std::vector<int>& notes) {
        a.frames = frameAt(kNoteMs * static_cast<double>(notes.size() + 1));
        a.notes.assign(static_cast<std::size_t>(a.frames) * PitchActivations::kPitches, 0.0F);
        a.onsets.assign(a.notes.size(), 0.0F);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            sound(i, notes[i], 0.8F);
            taps.push_back(kNoteMs * static_cast<double>(i));
        }
        taps.push_back(kNoteMs * static_cast<double>(notes.size()));
    }

    HeardLine& sound(std::size_t note, int midi, float level) {
        const int pitch = midi - PitchActivations::kLowestMidiNote;
        const double from = kNoteMs * static_cast<double>(note);
        for (int f = frameAt(from); f < frameAt(from + kNoteMs); ++f) {
            a.notes[static_cast<std::size_t>(f * PitchActivations::kPitches + pitch)] = level;
        }
        a.onsets[static_cast<std::size_t>(frameAt(from) * PitchActivations::kPitches + pitch)] =
            0.9F;
        return *this;
    }
};

std::vector<int> firstGuesses(const HeardLine& line, NoteRange range) {
    PitchCandidateOptions options;
    options.lowestNote = range.lowest;
    options.highestNote = range.highest;
    std::vector<int> firsts;
    for (const NoteCandidates& note : pitchCandidates(line.a, line.taps, options)) {
        firsts.push_back(note.notes.empty() ? -1 : note.notes.front());
    }
    return firsts;
}

// A low male voice: most of the line under C3, and its third note heard stronger an octave up
// (the second harmonic) and its fifth a twelfth up (the third), as a voice's low notes often
// are. Only a range that fits the line makes every first guess the note sung.
TEST(LineRange, FitsALowVoiceAndLeavesItsOvertonesOut) {
    const std::vector<int> sung = {45, 43, 47, 48, 45, 50, 52, 47, 45, 43};
    HeardLine line(sung);
    line.sound(2, 47 + 12, 0.95F).sound(4, 45 + 19, 0.95F);
    const std::optional<NoteRange> found = lineRangeOf(line.a, line.taps);
    ASSERT_TRUE(found);
    EXPECT_LE(found->lowest, 43);
    EXPECT_GE(found->highest, 52);
    EXPECT_LT(found->highest, 47 + 12);
    EXPECT_EQ(firstGuesses(line, *found), sung);
    // The old fixed range C3–C6 could give none of the notes under C3.
    EXPECT_NE(firstGuesses(line, {48, 84})[0], 45);
}

// A bass under a lead, weaker than it: far below on some notes, an octave or a twelfth under
// on others, where it sounds as a low voice's fundamental does under its overtone.
TEST(LineRange, ALeadOverItsBassIsFoundWhereItSings) {
    const std::vector<int> sung = {67, 69, 71, 72, 74, 72, 71, 69};
    HeardLine line(sung);
    line.sound(0, 41, 0.5F).sound(2, 71 - 12, 0.5F).sound(4, 74 - 19, 0.5F).sound(6, 71 - 12, 0.5F);
    const std::optional<NoteRange> found = lineRangeOf(line.a, line.taps);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (NoteRange{65, 76}));
}

// A rest or a breath says nothing of the line, and three notes too little.
TEST(LineRange, TooFewSureNotesGiveNoRange) {
    HeardLine mostlySilent({60, 62, 64, 65, 67, 69});
    mostlySilent.a.notes.assign(mostlySilent.a.notes.size(), 0.0F);
    mostlySilent.sound(0, 60, 0.8F).sound(1, 62, 0.8F).sound(2, 64, 0.8F).sound(3, 64, 0.1F);
    const struct {
        const char* name;
        HeardLine line;
        bool found;
    } cases[] = {
        {"six sure notes", HeardLine({60, 62, 64, 65, 67, 69}), true},
        {"three sure notes", HeardLine({60, 62, 64}), false},
        {"three sure notes and three faint", mostlySilent, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineRangeOf(c.line.a, c.line.taps).has_value(), c.found) << c.name;
    }
}

}  // namespace
}  // namespace kavrel::testing
