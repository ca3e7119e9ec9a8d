#include "pitch/LineRange.h"

#include <algorithm>
#include <cmath>

#include "pitch/ModelWindows.h"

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
    std::vector<int> sure;
    const std::vector<NoteCandidates> notes = pitchCandidates(activations, taps, wide);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const NoteCandidates& note = notes[i];
        if (note.notes.empty() || note.confidence < options.minConfidence) {
            continue;
        }
        // A first guess an octave or a twelfth above another candidate is mostly the
        // overtone of a low note heard as well: the line sings the low one.
        int sung = note.notes.front();
        for (const int other : note.notes) {
            if ((sung - other == kOctave || sung - other == kTwelfth) &&
                meanLevel(activations, taps[i], taps[i + 1], other) >= kHeardLevel) {
                sung = other;
            }
        }
        sure.push_back(sung);
    }
    if (sure.empty() || static_cast<int>(sure.size()) < options.minNotes) {
        return std::nullopt;
    }
    std::sort(sure.begin(), sure.end());
    const auto left = static_cast<std::size_t>(
        std::floor(options.endShare * static_cast<double>(sure.size() - 1)));
    const NoteRange found{sure[left] - options.margin,
                          sure[sure.size() - 1 - left] + options.margin};
    return NoteRange{std::clamp(found.lowest, 0, 127), std::clamp(found.highest, 0, 127)};
}

}  // namespace kavrel
