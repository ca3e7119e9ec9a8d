/*
 * Locates a note between the semitones of the model's activations. Each frame is levelled against
 * its own background, then weighed around its strongest nearby pitch, and the median of the frame
 * results is the answer. Frames that sound too faintly drop out, and no state is kept between
 * calls.
 */
#include "pitch/PitchCentre.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kavrel {

namespace {

// A frame whose strongest pitch stands less than this above the frame's background says
// nothing of where the note lies.
constexpr float kClearlySounding = 0.1F;

float backgroundOf(const PitchActivations& a, int frame) {
    // A copy, because nth_element reorders what it works on.
    std::array<float, PitchActivations::kPitches> levels{};
    for (int p = 0; p < PitchActivations::kPitches; ++p) {
        levels[static_cast<std::size_t>(p)] = a.note(frame, p);
    }
    const auto middle = levels.begin() + PitchActivations::kPitches / 2;
    std::nth_element(levels.begin(), middle, levels.end());
    return *middle;
}

}  // namespace

double pitchCentre(const PitchActivations& a, int first, int last, int note) {
    const int pitch = note - PitchActivations::kLowestMidiNote;
    // Both neighbours must exist, so the lowest and the highest pitch give NAN as well.
    if (pitch < 1 || pitch + 1 >= PitchActivations::kPitches) {
        return NAN;
    }
    std::vector<double> centres;
    for (int f = std::max(0, first); f < std::min(a.frames, last); ++f) {
        const float background = backgroundOf(a, f);
        const auto above = [&](int p) {
            return p >= 0 && p < PitchActivations::kPitches
                       ? std::max(0.0F, a.note(f, p) - background)
                       : 0.0F;
        };
        int strongest = pitch;
        for (const int p : {pitch - 1, pitch + 1}) {
            // Strictly greater, so a tie keeps the note itself.
            strongest = above(p) > above(strongest) ? p : strongest;
        }
        if (above(strongest) < kClearlySounding) {
            continue;
        }
        double sum = 0;
        double weight = 0;
        // Levels of 0, 0.3 and 0.1 above the background at notes 59, 60 and 61 give 60.25. The
        // check above keeps the weight from being zero.
        for (int p = strongest - 1; p <= strongest + 1; ++p) {
            sum += p * static_cast<double>(above(p));
            weight += above(p);
        }
        centres.push_back(sum / weight + PitchActivations::kLowestMidiNote);
    }
    if (centres.size() < 3) {
        return NAN;
    }
    const auto middle = centres.begin() + static_cast<std::ptrdiff_t>(centres.size() / 2);
    std::nth_element(centres.begin(), middle, centres.end());
    return *middle;
}

}  // namespace kavrel
