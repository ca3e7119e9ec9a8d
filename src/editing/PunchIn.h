#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../capture/Take.h"
#include "../form/PitchGuesses.h"
#include "../model/MelodyRow.h"
#include "../model/NoteValue.h"
#include "ListMarks.h"

namespace kavrel {

// A melody with what goes with its rows: their marks and the pitches guessed for them.
struct MarkedMelody {
    std::vector<MelodyRow> rows;
    RowMarks marks;
    PitchGuesses guesses;
};

// The ms of a sixteenth the melody's lengths were analysed with, read back from its note rows'
// intervals and corrections; nothing before an analysis.
std::optional<std::uint32_t> analysedSixteenthMs(const std::vector<MelodyRow>& rows);

// The sixteenth "解析" would take from the melody's taps now (its shortest interval as the
// minimum note); nothing without an interval or for a combination with no unit.
std::optional<std::uint32_t> tappedSixteenthMs(const std::vector<MelodyRow>& rows,
                                               std::optional<NoteValue> minimumNote,
                                               std::optional<NoteValue> minimumResolution);

// The take as a melody of its own, unanalysed: its first tap the start row, a note row for each
// tap after it and one ending at B.
MarkedMelody melodyOfTake(const Take& take);

// How far from an end of a take a tap of the melody may lie and still start the same note:
// kSameTapShare of the sixteenth the melody was analysed with, or before an analysis of
// `tappedSixteenth`; 0 without either. Under the whole sixteenth, the shortest note the melody
// was measured in, so that a note of one sixteenth at the take's end stays; but beyond half of
// it, as two taps of one note start differ by some 50 ms (bench_punch_in on the Filosax takes,
// late taps: the note count right after 87 % of the punch-ins at 0.5, 93 % at 0.75; at 1.0
// exact taps lose a sixteenth note after 14 %).
inline constexpr double kSameTapShare = 0.75;
std::uint32_t sameTapMs(const std::vector<MelodyRow>& rows,
                        std::optional<std::uint32_t> tappedSixteenth, double share = kSameTapShare);

// `melody`, tapped in song time, with the stretch `take` covers replaced by the take's notes.
// A note that runs into the stretch ends where the take begins, one that runs out of it starts
// where the take ends; both keep their pitch and marks, and the notes outside keep everything.
// A tap of the melody within `sameTapMs` of either end is that end's own, so no sliver of a
// note is left there, and a note whose start and end stay keeps its length. In an analysed
// melody the new notes are measured in its sixteenth, pitched C4 and wait for a guess of their
// pitch. Nothing when the take lies wholly outside the melody (or the melody has no song
// times): the take is then a melody of its own.
std::optional<MarkedMelody> punchIn(const MarkedMelody& melody, const Take& take,
                                    std::uint32_t sameTapMs);

}  // namespace kavrel
