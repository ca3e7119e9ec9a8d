#include "pitch/MelodyOnsets.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pitch/ModelWindows.h"
#include "pitch/NoteModel.h"

namespace kavrel {
namespace {

// Each frame's strongest start among the range's pitches.
std::vector<float> strengthPerFrame(const PitchActivations& a, const MelodyOnsetOptions& options) {
    const int lowest = std::max(options.lowestNote - PitchActivations::kLowestMidiNote, 0);
    const int highest = std::min(options.highestNote - PitchActivations::kLowestMidiNote,
                                 PitchActivations::kPitches - 1);
    const auto weight = static_cast<float>(options.noteRiseWeight);
    std::vector<float> strength(static_cast<std::size_t>(std::max(a.frames, 0)), 0.0F);
    for (int f = 0; f < a.frames; ++f) {
        float best = 0;
        for (int p = lowest; p <= highest; ++p) {
            const float rise = f > 0 ? std::max(a.note(f, p) - a.note(f - 1, p), 0.0F) : 0.0F;
            best = std::max(best, a.onset(f, p) + weight * rise);
        }
        strength[static_cast<std::size_t>(f)] = best;
    }
    return strength;
}

}  // namespace

OnsetCurve melodyOnsetCurve(const PitchActivations& activations,
                            const MelodyOnsetOptions& options) {
    OnsetCurve curve;
    curve.hopMs = 1000.0 * kMelodyOnsetHopSamples / NoteModel::kSampleRate;
    const bool complete =
        activations.frames > 0 &&
        activations.onsets.size() >= static_cast<std::size_t>(activations.frames) *
                                         static_cast<std::size_t>(PitchActivations::kPitches) &&
        activations.notes.size() == activations.onsets.size();
    if (!complete) {
        return curve;
    }
    const std::vector<float> strength = strengthPerFrame(activations, options);
    const auto valueAt = [&](std::int64_t f) {
        return strength[static_cast<std::size_t>(
            std::clamp<std::int64_t>(f, 0, activations.frames - 1))];
    };
    // Between the two frames around each step, by where the frames lie in the audio (across a
    // window's edge two frames are only 68 samples apart), along a Catmull-Rom spline through
    // the frames around them: a start's top then falls between frames as the frames' values
    // lean, which a straight line would put on a frame.
    const double lastSample = model_windows::sampleOfFrame(activations.frames - 1);
    std::int64_t frame = 0;
    for (std::int64_t step = 0;; ++step) {
        const double sample = static_cast<double>(step) * kMelodyOnsetHopSamples;
        if (sample > lastSample) {
            break;
        }
        while (frame + 1 < activations.frames &&
               model_windows::sampleOfFrame(frame + 1) <= sample) {
            ++frame;
        }
        if (frame + 1 >= activations.frames) {
            curve.strength.push_back(valueAt(frame));
            continue;
        }
        const double from = model_windows::sampleOfFrame(frame);
        const double t = (sample - from) / (model_windows::sampleOfFrame(frame + 1) - from);
        const double p0 = valueAt(frame - 1);
        const double p1 = valueAt(frame);
        const double p2 = valueAt(frame + 1);
        const double p3 = valueAt(frame + 2);
        const double value =
            0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                   (3 * (p1 - p2) + p3 - p0) * t * t * t);
        curve.strength.push_back(static_cast<float>(std::max(value, 0.0)));
    }
    return curve;
}

}  // namespace kavrel
