#pragma once

#include <vector>

#include "../pitch/PitchActivations.h"
#include "../pitch/PitchCandidates.h"
#include "Workspace.h"

namespace kavrel {

// A suggested pitch whose candidate is less sure than this is doubtful: the next-doubtful key
// stops there. Chosen on bench_pitch_candidates' rendered songs (three timbres, three mixes,
// 2,700 notes): under 0.4 fall 96 % of the wrong first candidates and 16 % of the right ones;
// under 0.3, 70 % and 6 %; under 0.5, all and 29 %.
inline constexpr double kDoubtfulConfidence = 0.4;

// How a row's pitch shows in the melody list and the bar roll.
enum class PitchMark { None, Suggested, Doubtful };

// After an analysis of a melody tapped against the song: every note row with no guess yet gets
// one that waits for the song's pitches (its pitch, as the analysis left it, is still open).
void awaitPitchGuesses(Workspace& ws);

// While the user has not set "音域" (ws.view.rangeChosen), puts the range of the tapped line
// found in the song's `activations` there (rangeFromSong), or the default when none is found;
// true when the range changed.
bool suggestRange(Workspace& ws, const PitchActivations& activations);

// Puts the best candidate on every note row whose pitch is open or still suggested, read from
// the song's `activations` at the rows' tap times; true when a pitch changed.
bool suggestPitches(Workspace& ws, const PitchActivations& activations,
                    const PitchCandidateOptions& options);

// After any user action: a row whose pitch differs from what its guess set or saw is the
// user's from now on.
void forgetTouchedGuesses(Workspace& ws);

// The next of the selected row's candidates on it, cycling; false (and says so) when it has
// none to choose from.
bool showNextCandidate(Workspace& ws);

// The first row after the selected one (from the top again after the last) whose suggested
// pitch is doubtful; -1 when there is none.
int nextDoubtfulRow(const Workspace& ws);

// Each row's mark, row by row.
std::vector<PitchMark> pitchMarks(const Workspace& ws);

// The marks of `rowMarks` as the bar roll's columns show the notes (BarRollCells::kColumns,
// None where no note is).
std::vector<PitchMark> barRollPitchMarks(const Workspace& ws,
                                         const std::vector<PitchMark>& rowMarks);

}  // namespace kavrel
