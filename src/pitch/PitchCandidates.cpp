#include "pitch/PitchCandidates.h"

#include <algorithm>
#include <cmath>

#include "pitch/HeardNoteStarts.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCentre.h"

namespace kavrel {

namespace {

constexpr int kCandidates = 3;
constexpr int kOctave = 12;
// What sounds just before a tap and just after the next is read this far off the taps, clear of
// the attacks a tap lands a few tens of ms either side of.
constexpr double kBeforeGapMs = 20;
constexpr double kAfterGapMs = 40;

// Frames far outside any song are clamped, so that no time overflows an int.
int frameAt(double ms) {
    const double frame =
        std::floor(model_windows::frameOfSample(ms * NoteModel::kSampleRate / 1000.0));
    return static_cast<int>(std::clamp(frame, -1.0, 1e9));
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
    double unpenalised = 0;  // before the octave penalty
    // Taken off twice from a pitch held through the note, as held into it and as carried on.
    double heldTwice = 0;
};

double meanNote(const PitchActivations& a, FrameSpan span, int pitch) {
    double sum = 0;
    for (int f = span.first; f < span.last; ++f) {
        sum += a.note(f, pitch);
    }
    return span.size() > 0 ? sum / span.size() : 0.0;
}

// How much each frame of a note's body counts: the way in (a scoop, a glide from the last
// note) less than the steady part after it.
struct BodyWeights {
    FrameSpan body;
    int wayInFrames = 0;
    double wayInWeight = 1;

    double at(int frame) const {
        const int into = frame - body.first;
        if (into >= wayInFrames) {
            return 1.0;
        }
        return wayInWeight + (1.0 - wayInWeight) * into / wayInFrames;
    }
};

double steadyNote(const PitchActivations& a, const BodyWeights& weights, int pitch) {
    double sum = 0;
    double total = 0;
    for (int f = weights.body.first; f < weights.body.last; ++f) {
        const double w = weights.at(f);
        sum += w * a.note(f, pitch);
        total += w;
    }
    return total > 0 ? sum / total : 0.0;
}

// How much of a pitch's attack is the note's own: none when the pitch all but stops after the
// way in (a scoop's or a glide's first pitch), all of it once it goes on at a sixth of its peak
// (a piano's decay keeps more).
double attackShare(const PitchActivations& a, const BodyWeights& weights, int pitch) {
    const FrameSpan steady{
        std::min(weights.body.first + weights.wayInFrames, weights.body.last - 1),
        weights.body.last};
    float peak = 0;
    for (int f = weights.body.first; f < weights.body.last; ++f) {
        peak = std::max(peak, a.note(f, pitch));
    }
    return peak > 0 ? std::clamp(meanNote(a, steady, pitch) / (0.15 * peak), 0.0, 1.0) : 0.0;
}

// Where to look around one note: inside it, at its start, just before it, at the next tap and
// just after it.
struct NoteFrames {
    FrameSpan inner;
    BodyWeights body;
    FrameSpan start;
    FrameSpan before;
    FrameSpan end;
    FrameSpan after;
};

double maxOnset(const PitchActivations& a, FrameSpan span, int pitch) {
    float onset = 0;
    for (int f = span.first; f < span.last; ++f) {
        onset = std::max(onset, a.onset(f, pitch));
    }
    return onset;
}

double meanOnset(const PitchActivations& a, FrameSpan span, int pitch) {
    double sum = 0;
    for (int f = span.first; f < span.last; ++f) {
        sum += a.onset(f, pitch);
    }
    return span.size() > 0 ? sum / span.size() : 0.0;
}

std::vector<PitchScore> scoresOf(const PitchActivations& a, const NoteFrames& frames,
                                 const PitchCandidateOptions& options) {
    std::vector<PitchScore> scores;
    for (int note = options.lowestNote; note <= options.highestNote; ++note) {
        const int pitch = note - PitchActivations::kLowestMidiNote;
        if (pitch < 0 || pitch >= PitchActivations::kPitches) {
            continue;
        }
        // A held pitch's onsets ripple all along it: an attack counts by how far it stands out
        // from the pitch's onsets inside the note.
        const double ripple = meanOnset(a, frames.inner, pitch);
        const auto attack = [&](FrameSpan span) {
            return std::clamp(maxOnset(a, span, pitch) - ripple, 0.0, 1.0);
        };
        const double onset = attack(frames.start) * attackShare(a, frames.body, pitch);
        const double sounding = steadyNote(a, frames.body, pitch);
        const double held = std::min(sounding, meanNote(a, frames.before, pitch)) * (1.0 - onset);
        const double carried =
            std::min(sounding, meanNote(a, frames.after, pitch)) * (1.0 - attack(frames.end));
        scores.push_back({note, sounding,
                          sounding + options.onsetWeight * onset - options.heldPenalty * held -
                              options.carriedPenalty * carried,
                          0,
                          std::min(options.heldPenalty * held, options.carriedPenalty * carried)});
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
        scores[i].unpenalised = raw[i];
    }
}

// A voice that glides, scoops or wavers sounds in two neighbouring semitones: the one it
// centres on (pitchCentre) is the one it means, when it is a candidate at all (a neighbour the
// accompaniment holds is not). Where the centre and the scores disagree, the note is doubtful.
void putCentredFirst(NoteCandidates& candidates, double centre,
                     const PitchCandidateOptions& options) {
    if (std::isnan(centre)) {
        return;
    }
    const int centred = static_cast<int>(std::lround(centre));
    const auto at = std::find(candidates.notes.begin(), candidates.notes.end(), centred);
    if (at != candidates.notes.end() && at != candidates.notes.begin()) {
        std::rotate(candidates.notes.begin(), at, at + 1);
        candidates.confidence = std::min(candidates.confidence, options.disagreedConfidence);
    }
}

NoteCandidates candidatesOf(const PitchActivations& a, double fromMs, double toMs,
                            const PitchCandidateOptions& options) {
    if (!std::isfinite(fromMs) || !std::isfinite(toMs)) {
        return {};
    }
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
    const auto attackAt = [&](double ms) {
        return FrameSpan{std::max(0, frameAt(ms) - 1),
                         std::min(a.frames, frameAt(ms + options.onsetWindowMs) + 1)};
    };
    const auto clipped = [&](double from, double to) {
        return FrameSpan{std::clamp(frameAt(from), 0, a.frames),
                         std::clamp(frameAt(to), 0, a.frames)};
    };
    const double wayInMs = std::min(options.wayInMs, options.maxWayInShare * (toMs - fromMs));
    const int wayIn = std::max(0, frameAt(fromMs + trimMs + wayInMs) - inner.first);
    const NoteFrames frames{inner,
                            BodyWeights{inner, wayIn, options.wayInWeight},
                            attackAt(fromMs),
                            clipped(fromMs - options.heldLookMs, fromMs - kBeforeGapMs),
                            attackAt(toMs),
                            clipped(toMs + kAfterGapMs, toMs + kAfterGapMs + options.heldLookMs)};
    std::vector<PitchScore> scores = scoresOf(a, frames, options);
    if (scores.empty()) {
        return {};
    }
    penaliseOctaves(scores, options);
    const auto byScore = [](const PitchScore& x, const PitchScore& y) {
        return x.score != y.score ? x.score > y.score : x.note < y.note;
    };
    std::sort(scores.begin(), scores.end(), byScore);
    const PitchScore first = scores[0];
    const double second = scores.size() > 1 ? std::max(0.0, scores[1].score) : 0.0;
    const double secondSounding = scores.size() > 1 ? scores[1].sounding : 0.0;
    // The others shown are what a user would pick instead. An octave off is the slip the model
    // makes most: the first's octaves compete with what they scored before the octave penalty,
    // which was there to choose between the two, not to hide the other. A melody note on a
    // pitch the accompaniment holds through it loses its score twice, as held and as carried:
    // among the others it loses it once (counted once for the first too, pads won it).
    for (PitchScore& s : scores) {
        if (std::abs(s.note - first.note) == kOctave) {
            s.score = s.unpenalised;
        }
        s.score += s.heldTwice;
    }
    const auto shown = std::min<std::size_t>(kCandidates, scores.size());
    std::partial_sort(scores.begin() + 1, scores.begin() + static_cast<std::ptrdiff_t>(shown),
                      scores.end(), byScore);
    NoteCandidates result;
    for (std::size_t i = 0; i < shown; ++i) {
        result.notes.push_back(scores[i].note);
    }
    // Sure by how far the first's score stands above the second's: on rendered and on real
    // songs, alone and accompanied, this tells a wrong first from a right one better than the
    // first's level or its share of the lead. A pitch held on with nothing else sounding beside
    // it is sure by its level, though its score is cut as held.
    const double lead = options.leadScale * (first.score - second);
    const double alone = first.sounding - options.aloneShare * secondSounding;
    result.confidence = std::clamp(std::max(lead, alone), 0.0, 1.0);
    putCentredFirst(
        result, pitchCentre(a, frames.body.body.first, frames.body.body.last, result.notes.front()),
        options);
    return result;
}

}  // namespace

std::vector<NoteCandidates> pitchCandidates(const PitchActivations& activations,
                                            const std::vector<double>& taps,
                                            const PitchCandidateOptions& options) {
    // Each note is judged from where it starts, not where it was tapped: a late tap would leave
    // out its attack and let what the accompaniment holds win.
    HeardNoteStartOptions reach;
    reach.lowestNote = options.lowestNote;
    reach.highestNote = options.highestNote;
    reach.lateMs = options.lateTapMs;
    reach.earlyMs = options.earlyTapMs;
    std::vector<double> starts(taps.begin(), taps.empty() ? taps.end() : taps.end() - 1);
    starts = heardNoteStarts(activations, starts, reach);
    if (!taps.empty()) {
        starts.push_back(taps.back());
    }
    std::vector<NoteCandidates> notes;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        notes.push_back(candidatesOf(activations, starts[i], starts[i + 1], options));
    }
    return notes;
}

}  // namespace kavrel
