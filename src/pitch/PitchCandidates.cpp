#include "pitch/PitchCandidates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "pitch/ModelWindows.h"

namespace kavrel {

namespace {

constexpr int kCandidates = 3;
constexpr int kOctave = 12;

int frameAt(double ms) {
    return static_cast<int>(
        std::floor(model_windows::frameOfSample(ms * NoteModel::kSampleRate / 1000.0)));
}

// Frames [first, last) of one note.
struct FrameSpan {
    int first = 0;
    int last = 0;
    int size() const { return last - first; }
};

struct PitchScore {
    int note = 0;
    double sounding = 0;  // mean note activation over the trimmed note
    double score = 0;
};

std::vector<PitchScore> scoresOf(const PitchActivations& a, FrameSpan inner, FrameSpan start,
                                 const PitchCandidateOptions& options) {
    std::vector<PitchScore> scores;
    for (int note = options.lowestNote; note <= options.highestNote; ++note) {
        const int pitch = note - PitchActivations::kLowestMidiNote;
        if (pitch < 0 || pitch >= PitchActivations::kPitches) {
            continue;
        }
        double sum = 0;
        for (int f = inner.first; f < inner.last; ++f) {
            sum += a.note(f, pitch);
        }
        float onset = 0;
        for (int f = start.first; f < start.last; ++f) {
            onset = std::max(onset, a.onset(f, pitch));
        }
        const double sounding = sum / inner.size();
        scores.push_back({note, sounding, sounding + options.onsetWeight * onset});
    }
    return scores;
}

// Takes off part of the score of each pitch an octave from a stronger one.
void penaliseOctaves(std::vector<PitchScore>& scores, const PitchCandidateOptions& options) {
    std::vector<double> raw(scores.size());
    std::transform(scores.begin(), scores.end(), raw.begin(),
                   [](const PitchScore& s) { return s.score; });
    for (std::size_t i = 0; i < scores.size(); ++i) {
        double stronger = 0;
        for (const std::size_t other : {i - kOctave, i + kOctave}) {
            if (other < raw.size() && raw[other] > raw[i]) {
                stronger = std::max(stronger, raw[other]);
            }
        }
        scores[i].score = raw[i] - options.octavePenalty * stronger;
    }
}

NoteCandidates candidatesOf(const PitchActivations& a, double fromMs, double toMs,
                            const PitchCandidateOptions& options) {
    const FrameSpan whole{std::max(0, frameAt(fromMs)), std::min(a.frames, frameAt(toMs))};
    if (whole.size() <= 0 || options.lowestNote > options.highestNote) {
        return {};
    }
    const double trimMs = std::min(options.trimMs, options.maxTrimShare * (toMs - fromMs));
    FrameSpan inner{std::max(0, frameAt(fromMs + trimMs)),
                    std::min(a.frames, frameAt(toMs - trimMs))};
    if (inner.size() <= 0) {
        inner = whole;
    }
    // An attack shows a frame or two either side of the tap.
    const FrameSpan start{std::max(0, whole.first - 1),
                          std::min(whole.last, frameAt(fromMs + options.onsetWindowMs) + 1)};
    std::vector<PitchScore> scores = scoresOf(a, inner, start, options);
    if (scores.empty()) {
        return {};
    }
    penaliseOctaves(scores, options);
    const auto shown = std::min<std::size_t>(kCandidates, scores.size());
    std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(shown),
                      scores.end(), [](const PitchScore& x, const PitchScore& y) {
                          return x.score != y.score ? x.score > y.score : x.note < y.note;
                      });
    NoteCandidates result;
    for (std::size_t i = 0; i < shown; ++i) {
        result.notes.push_back(scores[i].note);
    }
    // Sure when the first clearly sounds and clearly beats the second.
    const double best = std::max(0.0, scores[0].score);
    const double second = shown > 1 ? std::max(0.0, scores[1].score) : 0.0;
    const double margin = best > 0 ? (best - second) / best : 0.0;
    result.confidence = std::clamp(scores[0].sounding, 0.0, 1.0) * (0.5 + 0.5 * margin);
    return result;
}

}  // namespace

std::vector<NoteCandidates> pitchCandidates(const PitchActivations& activations,
                                            const std::vector<double>& taps,
                                            const PitchCandidateOptions& options) {
    std::vector<NoteCandidates> notes;
    for (std::size_t i = 0; i + 1 < taps.size(); ++i) {
        notes.push_back(candidatesOf(activations, taps[i], taps[i + 1], options));
    }
    return notes;
}

}  // namespace kavrel
