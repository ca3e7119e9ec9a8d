#include "pitch/HeardNoteStarts.h"

#include <algorithm>
#include <cmath>

#include "pitch/ModelWindows.h"

namespace kavrel {

namespace {

// Frames after an onset in which its pitch must sound for the onset to be a note's attack, not
// a drum's or a breath's flicker.
constexpr int kSoundingFrames = 4;

double msOfFrame(int frame) {
    return model_windows::sampleOfFrame(frame) * 1000.0 / NoteModel::kSampleRate;
}

int frameAt(double ms) {
    const double frame =
        std::floor(model_windows::frameOfSample(ms * NoteModel::kSampleRate / 1000.0));
    return static_cast<int>(std::clamp(frame, -1.0, 1e9));
}

// The strongest attack at `frame` among the range's pitches.
double attackAt(const PitchActivations& a, int frame, int lowestPitch, int highestPitch) {
    double strongest = 0;
    for (int pitch = lowestPitch; pitch <= highestPitch; ++pitch) {
        float sounding = 0;
        for (int f = frame; f < std::min(a.frames, frame + kSoundingFrames); ++f) {
            sounding = std::max(sounding, a.note(f, pitch));
        }
        strongest =
            std::max(strongest, static_cast<double>(std::min(a.onset(frame, pitch), sounding)));
    }
    return strongest;
}

double startNear(const PitchActivations& a, double tap, double fromMs, double toMs,
                 const HeardNoteStartOptions& options) {
    const int lowest = std::max(0, options.lowestNote - PitchActivations::kLowestMidiNote);
    const int highest = std::min(PitchActivations::kPitches - 1,
                                 options.highestNote - PitchActivations::kLowestMidiNote);
    const int first = std::max(0, frameAt(fromMs) + 1);
    const int last = std::min(a.frames - 1, frameAt(toMs));
    double best = 0;
    double start = tap;
    for (int f = first; f <= last && lowest <= highest; ++f) {
        const double attack = attackAt(a, f, lowest, highest);
        // Far is measured against how far taps go that way: an attack 70 ms after a tap is as
        // unlikely as one 130 ms before it, and after a late tap it is mostly the next note's.
        const double off = msOfFrame(f) - tap;
        const double far = off < 0 ? -off / options.lateMs : off > 0 ? off / options.earlyMs : 0.0;
        const double weighed = attack * (1.0 - options.farShare * far);
        if (attack >= options.minAttack && weighed > best) {
            best = weighed;
            start = msOfFrame(f);
        }
    }
    return start;
}

}  // namespace

std::vector<double> heardNoteStarts(const PitchActivations& activations,
                                    const std::vector<double>& taps,
                                    const HeardNoteStartOptions& options) {
    std::vector<double> starts;
    starts.reserve(taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const double tap = taps[i];
        if (!std::isfinite(tap) || !activations.holdsEveryFrame()) {
            starts.push_back(tap);
            continue;
        }
        double from = tap - options.lateMs;
        double to = tap + options.earlyMs;
        if (i > 0 && std::isfinite(taps[i - 1])) {
            from = std::max(from, (taps[i - 1] + tap) / 2);
        }
        if (i + 1 < taps.size() && std::isfinite(taps[i + 1])) {
            to = std::min(to, (tap + taps[i + 1]) / 2);
        }
        starts.push_back(startNear(activations, tap, from, to, options));
    }
    return starts;
}

}  // namespace kavrel
