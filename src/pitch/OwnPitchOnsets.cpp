#include "pitch/OwnPitchOnsets.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "pitch/PitchCandidates.h"

namespace kavrel {
namespace {

// A last note with no tap after it and none before it to go by.
constexpr double kLoneNoteMs = 500;

std::optional<int> pitchOf(const NoteCandidates& note) {
    const bool heard = !note.notes.empty() && note.confidence > 0;
    return heard ? std::optional<int>(note.notes.front()) : std::nullopt;
}

// The pitch of each tap's note, where anything in the range sounds in it.
std::vector<std::optional<int>> pitchesOf(const PitchActivations& activations,
                                          const std::vector<double>& taps,
                                          const OwnPitchOptions& options) {
    std::vector<std::optional<int>> pitches;
    if (taps.empty()) {
        return pitches;
    }
    PitchCandidateOptions range;
    range.lowestNote = options.melody.lowestNote;
    range.highestNote = options.melody.highestNote;
    for (const NoteCandidates& note : pitchCandidates(activations, taps, range)) {
        pitches.push_back(pitchOf(note));
    }
    // The last note's end was never tapped: what sounds on past the length it is given says
    // nothing of it.
    const double last = taps.back();
    const double length = taps.size() > 1 ? last - taps[taps.size() - 2] : kLoneNoteMs;
    range.carriedPenalty = 0;
    const std::vector<NoteCandidates> lastNote =
        pitchCandidates(activations, {last, last + length}, range);
    pitches.push_back(lastNote.empty() ? std::nullopt : pitchOf(lastNote.front()));
    return pitches;
}

}  // namespace

CurveNearTap ownPitchOnsets(const PitchActivations& activations, const std::vector<double>& taps,
                            const OwnPitchOptions& options) {
    auto pitches = std::make_shared<const std::vector<std::optional<int>>>(
        pitchesOf(activations, taps, options));
    return [&activations, options, pitches](std::size_t tap, double fromMs, double toMs) {
        MelodyOnsetOptions own = options.melody;
        if (tap < pitches->size() && (*pitches)[tap]) {
            const int pitch = *(*pitches)[tap];
            own.lowestNote = std::max(pitch - options.spreadSemitones, own.lowestNote);
            own.highestNote = std::min(pitch + options.spreadSemitones, own.highestNote);
            own.noteRiseWeight = std::max(own.noteRiseWeight, options.pitchChangeWeight);
        }
        return melodyOnsetCurve(activations, own, fromMs, toMs);
    };
}

}  // namespace kavrel
