/*
 * Turns what was heard in the song into pitches on the melody's rows and keeps track of which of
 * them are still the program's. Guesses are tied to rows by tap time, and awaitPitchGuesses must
 * have made them before suggestPitches can fill them. The taps, in song time, mark the spans to
 * listen to; each row found gets its best candidate, and the rest wait in the guess for
 * showNextCandidate. The note number stored in a guess is compared with the row's to notice the
 * user's own edits. The marks for the list and the bar roll are derived from the guesses on each
 * call.
 */
#include "PitchSuggestions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "../editing/PitchNames.h"
#include "../model/DecimalText.h"
#include "../pitch/LineRange.h"

namespace kavrel {

namespace {

// The row's tap time, if it has one that reads as a number.
std::optional<std::uint32_t> tapOf(const MelodyList& melody, int row) {
    try {
        return toUInt32(melody.field(row, Field::Timing));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// The guess of note row `row`, from `ws` as const or not. A note entered by key has the tap
// time 0 and no guess; a rest has none either, as it has no pitch to suggest.
template <typename Space>
auto* guessOf(Space& ws, int row) {
    // The pointer is const when the workspace is, so one body serves readers and writers. It
    // points into ws.guesses.rows and must not be kept once that vector changes.
    decltype(&ws.guesses.rows.front()) found = nullptr;
    // Row 0 is the start of the first note and holds no pitch. The range is tested first, so
    // callers may pass a selection of -1.
    const bool note = row >= 1 && row <= ws.melody.lastRow() && !isRest(ws.melody.row(row));
    const auto tap = note ? tapOf(ws.melody, row) : std::nullopt;
    if (!tap || *tap == 0) {
        return found;
    }
    for (auto& guess : ws.guesses.rows) {
        if (guess.tapMs == *tap) {
            found = &guess;
            break;
        }
    }
    return found;
}

// Sets the row's octave, name and note number, as F7 and F8 do.
void putPitch(Workspace& ws, int row, PitchGuess& guess, int note) {
    const PitchName pitch = pitchNameOf(note, prefersFlats(ws.phrase.accidentals));
    MelodyRow changed = ws.melody.row(row);
    changed[Field::NoteNumber] = toText(note);
    changed[Field::Octave] = pitch.octave;
    changed[Field::PitchName] = pitch.name;
    // Stored even when the row stays as it is; otherwise forgetTouchedGuesses would take the
    // program's own pitch for the user's.
    guess.noteNumber = changed[Field::NoteNumber];
    if (!(changed == ws.melody.row(row))) {
        ws.melody.setRow(row, std::move(changed));
        ws.markChanged();
    }
}

// The confidence belongs to the first candidate, so a row that shows another one is not doubtful,
// whatever the number.
bool isDoubtful(const PitchGuess& guess) {
    return guess.state == PitchGuess::State::Suggested && guess.shown == 0 &&
           guess.confidence < kDoubtfulConfidence;
}

}  // namespace

// Rebuilds the guesses in row order: a tap that is still there keeps its guess, a tap that is gone
// loses it, and a new one waits with the row's present note number, so that a later change by the
// user shows.
void awaitPitchGuesses(Workspace& ws) {
    PitchGuesses kept;
    for (int row = 1; row <= ws.melody.lastRow(); ++row) {
        const auto tap = tapOf(ws.melody, row);
        if (!tap || *tap == 0 || isRest(ws.melody.row(row))) {
            continue;
        }
        if (const PitchGuess* guess = guessOf(ws, row)) {
            kept.rows.push_back(*guess);
        } else {
            PitchGuess waiting;
            waiting.tapMs = *tap;
            waiting.noteNumber = ws.melody.field(row, Field::NoteNumber);
            kept.rows.push_back(std::move(waiting));
        }
    }
    ws.guesses = std::move(kept);
}

// The melody's taps in song time, every row's in order; nothing when they are not. A rest
// entered by key has no tap: it ends a hair after the row before it, so that the notes around
// it are heard over the spans they were tapped with.
std::optional<std::vector<double>> songTapsOf(const MelodyList& melody) {
    std::vector<double> taps;
    for (int row = 0; row <= melody.lastRow(); ++row) {
        const auto tap = tapOf(melody, row);
        // With taps 1000, a keyed rest and 1500, the list is 1000, the next double above 1000, and
        // 1500. It keeps one entry per row and still rises strictly.
        if (tap == 0U && !taps.empty() && isRest(melody.row(row))) {
            taps.push_back(std::nextafter(taps.back(), std::numeric_limits<double>::infinity()));
            continue;
        }
        // One note entered by key has tap 0 and fails here, so the whole melody then gets no
        // suggestions.
        if (!tap || (!taps.empty() && *tap <= taps.back())) {
            return std::nullopt;
        }
        taps.push_back(*tap);
    }
    return taps;
}

bool suggestRange(Workspace& ws, const PitchActivations& activations) {
    if (ws.view.rangeChosen) {
        return false;
    }
    const auto taps = songTapsOf(ws.melody);
    const std::optional<NoteRange> found = taps ? lineRangeOf(activations, *taps) : std::nullopt;
    const PitchCandidateOptions defaults;
    const NoteRange range = found.value_or(NoteRange{defaults.lowestNote, defaults.highestNote});
    // The origin counts as a change too: a range found in the song may equal the default one, and
    // the display must still learn where it came from.
    const bool changed = range.lowest != ws.view.lowestSuggestedNote ||
                         range.highest != ws.view.highestSuggestedNote ||
                         found.has_value() != ws.view.rangeFromSong;
    ws.view.lowestSuggestedNote = range.lowest;
    ws.view.highestSuggestedNote = range.highest;
    ws.view.rangeFromSong = found.has_value();
    return changed;
}

bool suggestPitches(Workspace& ws, const PitchActivations& activations,
                    const PitchCandidateOptions& options) {
    const auto taps = songTapsOf(ws.melody);
    if (!taps) {
        return false;
    }
    const std::vector<NoteCandidates> candidates = pitchCandidates(activations, *taps, options);
    bool changed = false;
    for (int row = 1; row <= ws.melody.lastRow(); ++row) {
        PitchGuess* guess = guessOf(ws, row);
        // Row 0 only opens the first span, so the candidates of row 1 are at index 0.
        const NoteCandidates& found = candidates[static_cast<std::size_t>(row - 1)];
        // Only the state protects the user's pitch here, so forgetTouchedGuesses has to run before
        // this, or an edited row is overwritten.
        if (!guess || guess->state == PitchGuess::State::Users || found.notes.empty()) {
            continue;
        }
        guess->candidates = found.notes;
        guess->confidence = found.confidence;
        guess->shown = 0;
        guess->state = PitchGuess::State::Suggested;
        const std::string before = ws.melody.field(row, Field::NoteNumber);
        putPitch(ws, row, *guess, found.notes.front());
        // Compares note numbers only; a row merely respelled with other accidentals does not count
        // as changed.
        changed = changed || before != guess->noteNumber;
    }
    return changed;
}

// A guess that stored 60 on a row now holding 61 becomes the user's. Waiting guesses are checked
// as well, so a pitch set before the song was heard is kept.
void forgetTouchedGuesses(Workspace& ws) {
    for (int row = 1; row <= ws.melody.lastRow(); ++row) {
        PitchGuess* guess = guessOf(ws, row);
        if (guess && guess->state != PitchGuess::State::Users &&
            guess->noteNumber != ws.melody.field(row, Field::NoteNumber)) {
            guess->state = PitchGuess::State::Users;
        }
    }
}

bool showNextCandidate(Workspace& ws) {
    const int row = ws.view.selectedRow;
    PitchGuess* guess = guessOf(ws, row);
    if (!guess || guess->candidates.empty()) {
        ws.dialogs.showMessage("この音には、曲から聴き取った音高の候補がありません");
        return false;
    }
    // A row the user had set starts again from the best candidate.
    const bool own = guess->state == PitchGuess::State::Users;
    const auto count = static_cast<int>(guess->candidates.size());
    // Wraps round: with three candidates, the one after index 2 is index 0.
    guess->shown = own ? 0 : (guess->shown + 1) % count;
    guess->state = PitchGuess::State::Suggested;
    putPitch(ws, row, *guess, guess->candidates[static_cast<std::size_t>(guess->shown)]);
    return true;
}

int nextDoubtfulRow(const Workspace& ws) {
    const int rows = ws.melody.size();
    const int from = std::max(ws.view.selectedRow, 0);
    // Starts below the selected row and comes back to it last: with 5 rows and row 3 selected it
    // tries 4, 0, 1, 2, 3. An empty melody skips the loop, so nothing is divided by zero.
    for (int step = 1; step <= rows; ++step) {
        const int row = (from + step) % rows;
        const PitchGuess* guess = guessOf(ws, row);
        if (guess && isDoubtful(*guess)) {
            return row;
        }
    }
    return -1;
}

std::vector<PitchMark> pitchMarks(const Workspace& ws) {
    std::vector<PitchMark> marks(static_cast<std::size_t>(ws.melody.size()), PitchMark::None);
    for (int row = 1; row <= ws.melody.lastRow(); ++row) {
        const PitchGuess* guess = guessOf(ws, row);
        if (guess && guess->state == PitchGuess::State::Suggested) {
            marks[static_cast<std::size_t>(row)] =
                isDoubtful(*guess) ? PitchMark::Doubtful : PitchMark::Suggested;
        }
    }
    return marks;
}

std::vector<PitchMark> barRollPitchMarks(const Workspace& ws,
                                         const std::vector<PitchMark>& rowMarks) {
    std::vector<PitchMark> columns(BarRollCells::kColumns, PitchMark::None);
    // As rebuildBarRoll lays the notes out: after the lead-in rest, each for its length.
    int column = leadInRest(ws.phrase) + 1;
    for (int row = 1; row < ws.melody.size() && column < BarRollCells::kColumns; ++row) {
        std::int64_t length = 0;
        try {
            length = toInt(ws.melody.field(row, Field::Length));
        } catch (const ConversionError&) {
            break;  // the bar roll ends there too
        }
        const PitchMark mark = static_cast<std::size_t>(row) < rowMarks.size()
                                   ? rowMarks[static_cast<std::size_t>(row)]
                                   : PitchMark::None;
        for (std::int64_t step = 0; step < length && column < BarRollCells::kColumns; ++step) {
            columns[static_cast<std::size_t>(column++)] = mark;
        }
    }
    return columns;
}

}  // namespace kavrel
