#include "pitch/LineRange.h"

#include <algorithm>
#include <cmath>

#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"

namespace kavrel {

namespace {

constexpr int kOctave = 12;
constexpr int kTwelfth = 19;
// A candidate below this mean level over the note was not heard: the candidates are always
// three, the last ones often silent.
constexpr double kHeardLevel = 0.2;

double meanLevel(const PitchActivations& a, double fromMs, double toMs, int midi) {
    const auto frameAt = [&](double ms) {
        const double frame =
            std::floor(model_windows::frameOfSample(ms * NoteModel::kSampleRate / 1000.0));
        return static_cast<int>(std::clamp(frame, 0.0, static_cast<double>(a.frames)));
    };
    const int pitch = midi - PitchActivations::kLowestMidiNote;
    const int first = frameAt(fromMs);
    const int last = frameAt(toMs);
    if (pitch < 0 || pitch >= PitchActivations::kPitches || last <= first) {
        return 0;
    }
    double sum = 0;
    for (int f = first; f < last; ++f) {
        sum += a.note(f, pitch);
    }
    return sum / (last - first);
}

}  // namespace

std::optional<NoteRange> lineRangeOf(const PitchActivations& activations,
                                     const std::vector<double>& taps,
                                     const LineRangeOptions& options) {
    PitchCandidateOptions wide;
    wide.lowestNote = options.searched.lowest;
    wide.highestNote = options.searched.highest;
    // Each sure note's first guess, and the candidate an octave or a twelfth under it that was
    // heard as well, if any.
    struct Guess {
        int first = 0;
        int under = -1;
    };
    std::vector<Guess> guesses;
    const std::vector<NoteCandidates> notes = pitchCandidates(activations, taps, wide);
    int heard = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const NoteCandidates& note = notes[i];
        // A faint note leads what little else sounds (a breath, a rest's noise) and says
        // nothing of the line. A note heard clearly counts towards the line's length; only a
        // sure one says where the line lies (a doubtful one may be a chord's other note).
        if (note.notes.empty() ||
            meanLevel(activations, taps[i], taps[i + 1], note.notes.front()) < kHeardLevel) {
            continue;
        }
        ++heard;
        if (note.confidence < options.minConfidence) {
            continue;
        }
        Guess guess{note.notes.front()};
        for (const int other : note.notes) {
            const int step = guess.first - other;
            if ((step == kOctave || step == kTwelfth) &&
                meanLevel(activations, taps[i], taps[i + 1], other) >= kHeardLevel) {
                guess.under = other;
            }
        }
        guesses.push_back(guess);
    }
    if (guesses.empty() || heard < options.minNotes) {
        return std::nullopt;
    }
    // The note heard under a first guess is the one sung when it lies nearer the middle of the
    // line: an overtone stands out above a low voice's line, while a bass an octave under a
    // lead lies further below it.
    std::vector<int> firsts(guesses.size());
    std::transform(guesses.begin(), guesses.end(), firsts.begin(),
                   [](const Guess& guess) { return guess.first; });
    const auto half = firsts.begin() + static_cast<std::ptrdiff_t>(firsts.size() / 2);
    std::nth_element(firsts.begin(), half, firsts.end());
    const int middle = *half;
    std::vector<int> sure(guesses.size());
    std::transform(guesses.begin(), guesses.end(), sure.begin(), [middle](const Guess& guess) {
        const bool under =
            guess.under >= 0 && std::abs(guess.under - middle) < std::abs(guess.first - middle);
        return under ? guess.under : guess.first;
    });
    std::sort(sure.begin(), sure.end());
    const auto left = static_cast<std::size_t>(
        std::floor(options.endShare * static_cast<double>(sure.size() - 1)));
    const NoteRange found{sure[left] - options.margin,
                          sure[sure.size() - 1 - left] + options.margin};
    return NoteRange{std::clamp(found.lowest, 0, 127), std::clamp(found.highest, 0, 127)};
}

}  // namespace kavrel
