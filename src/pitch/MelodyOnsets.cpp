#include "pitch/MelodyOnsets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pitch/ModelWindows.h"
#include "pitch/NoteModel.h"

namespace kavrel {
namespace {

// The strongest start among the range's pitches in each of frames [first, last].
std::vector<float> strengthPerFrame(const PitchActivations& a, const MelodyOnsetOptions& options,
                                    std::int64_t first, std::int64_t last) {
    const int lowest = std::max(options.lowestNote - PitchActivations::kLowestMidiNote, 0);
    const int highest = std::min(options.highestNote - PitchActivations::kLowestMidiNote,
                                 PitchActivations::kPitches - 1);
    const auto weight = static_cast<float>(options.noteRiseWeight);
    std::vector<float> strength(
        static_cast<std::size_t>(std::max<std::int64_t>(last - first + 1, 0)), 0.0F);
    const auto loudest = [&](int f) {
        float level = 0;
        for (int p = lowest; p <= highest; ++p) {
            level = std::max(level, a.note(f, p));
        }
        return level;
    };
    for (std::int64_t frame = first; frame <= last; ++frame) {
        const auto f = static_cast<int>(frame);
        float best = 0;
        for (int p = lowest; p <= highest; ++p) {
            best = std::max(best, a.onset(f, p));
        }
        // The range sounding louder than a frame before: a glide from one pitch of the range
        // to the next leaves it as loud, a note coming in raises it.
        const float rise = f > 0 && weight > 0 ? std::max(loudest(f) - loudest(f - 1), 0.0F) : 0;
        strength[static_cast<std::size_t>(frame - first)] = best + weight * rise;
    }
    return strength;
}

double sampleOfMs(double ms) {
    return ms * NoteModel::kSampleRate / 1000.0;
}

}  // namespace

OnsetCurve melodyOnsetCurve(const PitchActivations& activations,
                            const MelodyOnsetOptions& options) {
    return melodyOnsetCurve(activations, options, 0, std::numeric_limits<double>::infinity());
}

OnsetCurve melodyOnsetCurve(const PitchActivations& activations, const MelodyOnsetOptions& options,
                            double fromMs, double toMs) {
    OnsetCurve curve;
    curve.hopMs = 1000.0 * kMelodyOnsetHopSamples / NoteModel::kSampleRate;
    if (!activations.holdsEveryFrame() || !(fromMs <= toMs)) {
        return curve;
    }
    const std::int64_t lastFrame = activations.frames - 1;
    const double lastSample = model_windows::sampleOfFrame(lastFrame);
    // Steps on the whole song's grid, so that a stretch of the curve matches the whole one.
    const auto firstStep = static_cast<std::int64_t>(
        std::max(0.0, std::ceil(sampleOfMs(fromMs) / kMelodyOnsetHopSamples)));
    const auto lastStep = static_cast<std::int64_t>(std::floor(
        std::min(lastSample, std::max(sampleOfMs(toMs), -1.0)) / kMelodyOnsetHopSamples));
    if (lastStep < firstStep) {
        return curve;
    }
    curve.firstMs = curve.timeOf(static_cast<double>(firstStep));
    const auto frameAt = [](double sample) {
        return static_cast<std::int64_t>(std::floor(model_windows::frameOfSample(sample)));
    };
    const std::int64_t firstFrame = std::clamp<std::int64_t>(
        frameAt(static_cast<double>(firstStep) * kMelodyOnsetHopSamples) - 2, 0, lastFrame);
    const std::int64_t endFrame = std::clamp<std::int64_t>(
        frameAt(static_cast<double>(lastStep) * kMelodyOnsetHopSamples) + 3, 0, lastFrame);
    const std::vector<float> strength =
        strengthPerFrame(activations, options, firstFrame, endFrame);
    const auto valueAt = [&](std::int64_t f) {
        return strength[static_cast<std::size_t>(std::clamp(f, firstFrame, endFrame) - firstFrame)];
    };
    // Between the two frames around each step, by where the frames lie in the audio (across a
    // window's edge two frames are only 68 samples apart), along a Catmull-Rom spline through
    // the frames around them: a start's top then falls between frames as the frames' values
    // lean, which a straight line would put on a frame.
    std::int64_t frame = firstFrame;
    for (std::int64_t step = firstStep; step <= lastStep; ++step) {
        const double sample = static_cast<double>(step) * kMelodyOnsetHopSamples;
        while (frame + 1 <= lastFrame && model_windows::sampleOfFrame(frame + 1) <= sample) {
            ++frame;
        }
        if (frame + 1 > lastFrame) {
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
