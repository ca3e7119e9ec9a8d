/*
 * Grows and cuts the note and onset tables together with the frame count, so that both stay at
 * kPitches values a frame; contours are left as they are.
 */
#include "PitchActivations.h"

#include <algorithm>

namespace kavrel {

namespace {

void appendRows(std::vector<Activation>& to, const std::vector<Activation>& from, int first,
                int count, int columns) {
    // `from` must not be `to` itself, since inserting may move its storage.
    const auto begin = from.begin() + static_cast<std::ptrdiff_t>(first) * columns;
    to.insert(to.end(), begin, begin + static_cast<std::ptrdiff_t>(count) * columns);
}

}  // namespace

void PitchActivations::reserve(int frames) {
    // A negative count would turn huge once unsigned, so it counts as zero.
    const auto values = static_cast<std::size_t>(std::max(frames, 0)) * kPitches;
    notes.reserve(values);
    onsets.reserve(values);
}

void PitchActivations::truncate(int kept) {
    if (kept >= frames) {
        return;
    }
    frames = std::max(kept, 0);
    const auto values = static_cast<std::size_t>(frames) * kPitches;
    notes.resize(values);
    onsets.resize(values);
}

void PitchActivations::append(const PitchActivations& other, int first, int count) {
    // From frame 15 of 172, 157 are left, so a count of 142 stands; a `first` at or past the end
    // leaves none.
    count = std::clamp(count, 0, std::max(0, other.frames - first));
    if (count == 0) {
        return;
    }
    appendRows(notes, other.notes, first, count, kPitches);
    appendRows(onsets, other.onsets, first, count, kPitches);
    frames += count;
}

}  // namespace kavrel
