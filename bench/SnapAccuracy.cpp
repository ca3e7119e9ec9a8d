// Note lengths right from jittered taps before and after snapping them to the song's onsets.
// Each known tune is rendered by the built-in synthesizer in three timbres: the melody alone,
// with a pad and a bass 6 dB under it, and with drums besides. Taps land at every note start
// and on a closing note, early or late by up to the jitter (uniform, fixed seed); the lengths
// quantise() gives are compared with the tune's, under the shortest-note rule with the tune's
// minimum note and under the tempo rule with the tune's own quarter note. The taps snap to each
// curve in turn: aubio's onsets of the whole mix, the note model's onsets of the melody's range
// (half way up their attacks, at their tops), aubio's onsets weighted by the model's, and the
// model's onsets of each tap's own note's pitch (at the tops, half way up, and in the middle of
// each attack as snapCurveOf reads them, whose spread stays at its own).
//
//   bench_snap_accuracy [tappings] [aubio method] [minimum contrast] [note rise weight]
//                       [lowest and highest MIDI note of the melody]
//                       [semitones either side of a note's own pitch] [jitter in ms]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "AccompaniedSongs.h"
#include "KnownTunes.h"
#include "RenderedSongs.h"
#include "analysis/Quantisation.h"
#include "model/NoteValue.h"
#include "pitch/MelodyOnsets.h"
#include "pitch/ModelWindows.h"
#include "pitch/OwnPitchOnsets.h"
#include "pitch/SnapCurve.h"
#include "pitch/SongModelInput.h"
#include "platform/AubioOnsetDetection.h"
#include "platform/LazyPitchBackend.h"
#include "song/TapSnapping.h"

namespace {

using namespace kavrel;
using namespace kavrel::testing;

constexpr double kLeadInMs = 1000;
// A user's taps at 100 %; tapped at 50 % the song time between them is half as far off.
constexpr int kJitterMs = 35;
const char* const kMixNames[] = {"alone", "pad and bass -6 dB", "pad, bass, drums"};

struct Timbre {
    const char* name;
    std::uint8_t program;
};
const Timbre kTimbres[] = {{"piano", 0}, {"flute", 73}, {"voice", 53}};

std::shared_ptr<Song> renderTune(const Tune& tune, const std::vector<double>& onsets,
                                 std::uint8_t program, Backing backing) {
    std::vector<SongNote> notes = melodyNotes(onsets);
    notes.push_back({onsets.back(), 800, 0, 60, 100});  // the closing note, tapped too
    return renderAccompanied(notes, program, backing, tune.bpm, kLeadInMs, onsets.back(),
                             onsets.back() + 1500);
}

struct Tally {
    long notes = 0;
    long right = 0;
    void count(const std::vector<double>& taps, const QuantiseSettings& settings,
               const std::vector<std::uint32_t>& lengths) {
        std::vector<std::uint32_t> intervals;
        for (std::size_t i = 1; i < taps.size(); ++i) {
            intervals.push_back(static_cast<std::uint32_t>(
                std::max(0L, std::lround(taps[i]) - std::lround(taps[i - 1]))));
        }
        const Quantisation result = quantise(intervals, settings);
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            right += i < result.notes.size() && result.notes[i].sixteenths == lengths[i] ? 1 : 0;
        }
        notes += static_cast<long>(lengths.size());
    }
    double percent() const {
        return notes > 0 ? 100.0 * static_cast<double>(right) / static_cast<double>(notes) : 0;
    }
};

struct Row {
    Tally shortest, tempo;
    double offSum = 0;  // signed, snapped tap less note start
    double offSquares = 0;
    long withinFiveMs = 0, taps = 0;
    void count(const std::vector<double>& snapped, const std::vector<double>& onsets,
               const Tune& tune, const QuantiseSettings& byShortest,
               const QuantiseSettings& byTempo) {
        shortest.count(snapped, byShortest, tune.lengths);
        tempo.count(snapped, byTempo, tune.lengths);
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            offSum += snapped[i] - onsets[i];
            offSquares += (snapped[i] - onsets[i]) * (snapped[i] - onsets[i]);
            withinFiveMs += std::abs(snapped[i] - onsets[i]) <= 5 ? 1 : 0;
            ++taps;
        }
    }
};

// `onsets` weighted at each step by the strongest start of `melody` within `spreadMs` of it:
// the mix's attack times, kept where the melody starts a note.
OnsetCurve onsetsOfMelody(const OnsetCurve& onsets, const OnsetCurve& melody,
                          double spreadMs = 12) {
    OnsetCurve weighted = onsets;
    const auto size = static_cast<double>(melody.strength.size());
    for (std::size_t i = 0; i < onsets.strength.size(); ++i) {
        const double ms = onsets.timeOf(static_cast<double>(i));
        const double from =
            std::clamp(std::ceil((ms - spreadMs - melody.firstMs) / melody.hopMs), 0.0, size);
        const double to =
            std::clamp(std::floor((ms + spreadMs - melody.firstMs) / melody.hopMs), -1.0, size - 1);
        float strongest = 0;
        for (auto k = static_cast<std::int64_t>(from); k <= static_cast<std::int64_t>(to); ++k) {
            strongest = std::max(strongest, melody.strength[static_cast<std::size_t>(k)]);
        }
        weighted.strength[i] *= strongest;
    }
    return weighted;
}

// How one song's taps snap.
using Snapping = std::function<std::vector<double>(const std::vector<double>& taps)>;

Snapping toCurve(OnsetCurve curve, SnapOptions options) {
    return [curve = std::move(curve), options](const std::vector<double>& taps) {
        return snapTaps(taps, curve, options);
    };
}

// A way of snapping taps, from aubio's curve of the mix and the note model's activations.
struct Candidate {
    const char* name;
    std::function<Snapping(const OnsetCurve&, const PitchActivations&)> snapping;
};

}  // namespace

int main(int argc, char** argv) {
    const int tappings = argc > 1 ? std::atoi(argv[1]) : 200;
    AubioOnsetDetection::Settings detection;
    if (argc > 2) {
        detection.method = argv[2];
    }
    SnapOptions snapping;
    if (argc > 3) {
        snapping.minimumContrast = std::atof(argv[3]);
    }
    MelodyOnsetOptions melody;
    if (argc > 4) {
        melody.noteRiseWeight = std::atof(argv[4]);
    }
    if (argc > 6) {
        melody.lowestNote = std::atoi(argv[5]);
        melody.highestNote = std::atoi(argv[6]);
    }
    OwnPitchOptions own;
    own.melody = melody;
    if (argc > 7) {
        own.spreadSemitones = std::atoi(argv[7]);
    }
    const int jitterMs = argc > 8 ? std::atoi(argv[8]) : kJitterMs;
    const std::unique_ptr<LazyPitchBackend> pitch = LazyPitchBackend::besideProgram();
    const NoteModelLoad load = pitch->noteModel();
    if (!load.model || !pitch->resampler()) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    SnapOptions halfWay = snapping;
    halfWay.riseShare = 0.5;
    SnapOptions atTop = snapping;
    atTop.riseShare = 1;
    const std::vector<Candidate> candidates = {
        {"none",
         [](const OnsetCurve&, const PitchActivations&) -> Snapping {
             return [](const std::vector<double>& taps) { return taps; };
         }},
        {"aubio", [&](const OnsetCurve& aubio,
                      const PitchActivations&) { return toCurve(aubio, snapping); }},
        {"model, half way up",
         [&](const OnsetCurve&, const PitchActivations& a) {
             return toCurve(melodyOnsetCurve(a, melody), halfWay);
         }},
        {"model, top",
         [&](const OnsetCurve&, const PitchActivations& a) {
             return toCurve(melodyOnsetCurve(a, melody), atTop);
         }},
        {"aubio × model",
         [&](const OnsetCurve& aubio, const PitchActivations& a) {
             return toCurve(onsetsOfMelody(aubio, melodyOnsetCurve(a, melody)), snapping);
         }},
        {"own pitch, top",
         [&](const OnsetCurve&, const PitchActivations& a) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 return snapTaps(taps, ownPitchOnsets(a, taps, own), atTop);
             };
         }},
        {"own pitch, half way up",
         [&](const OnsetCurve&, const PitchActivations& a) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 return snapTaps(taps, ownPitchOnsets(a, taps, own), halfWay);
             };
         }},
        {"own pitch, middle (snapCurveOf)",
         [&](const OnsetCurve& aubio, const PitchActivations& a) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 const SnapCurve chosen = *snapCurveOf(&a, &aubio, taps, melody);
                 SnapOptions options = chosen.options;
                 options.minimumContrast = snapping.minimumContrast;
                 return snapTaps(taps, chosen.curveNear, options);
             };
         }},
    };
    std::printf(
        "Lengths right from taps jittered by up to ±%d ms, %d tappings of each of %zu "
        "tunes, unsnapped and snapped to each curve\n\n",
        jitterMs, tappings, kTunes.size());
    std::printf(
        "| timbre | mix | curve | 解析 (tune's minimum note) | テンポで解析 | within 5 ms | "
        "offset: mean, spread |\n|---|---|---|---|---|---|---|\n");
    double detectMs = 0;
    double modelMs = 0;
    double songMs = 0;
    for (const Timbre& timbre : kTimbres) {
        for (const Backing mix : {Backing::None, Backing::PadAndBass, Backing::Drums}) {
            std::vector<Row> rows(candidates.size());
            for (std::size_t t = 0; t < kTunes.size(); ++t) {
                const Tune& tune = kTunes[t];
                const std::vector<double> onsets = onsetsOf(tune.lengths, tune.bpm, kLeadInMs);
                const auto song = renderTune(tune, onsets, timbre.program, mix);
                OnsetProgress progress;
                auto start = std::chrono::steady_clock::now();
                const auto aubio = AubioOnsetDetection(detection).detect(*song, progress);
                detectMs += std::chrono::duration<double, std::milli>(
                                std::chrono::steady_clock::now() - start)
                                .count();
                start = std::chrono::steady_clock::now();
                const NoteModelRun run =
                    activationsOf(*load.model, modelInputOf(*song, *pitch->resampler()));
                modelMs += std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - start)
                               .count();
                songMs += 1000.0 * static_cast<double>(song->totalFrames()) / song->sampleRate();
                if (!aubio || !run.ok()) {
                    std::fprintf(stderr, "no onset curve or activations\n");
                    return 1;
                }
                std::vector<Snapping> snappings;
                snappings.reserve(candidates.size());
                for (const Candidate& c : candidates) {
                    snappings.push_back(c.snapping(*aubio, run.activations));
                }
                const QuantiseSettings shortest{UnitRule::Shortest, 0,
                                                noteValueAt(tune.minimumNote)};
                const QuantiseSettings tempo{
                    UnitRule::Tempo, static_cast<std::int32_t>(std::lround(60000.0 / tune.bpm))};
                std::mt19937 random(
                    static_cast<unsigned>(0x736e6170 + t * 7 + static_cast<int>(mix)));
                std::uniform_int_distribution<int> jitter(-jitterMs, jitterMs);
                for (int tapping = 0; tapping < tappings; ++tapping) {
                    std::vector<double> taps;
                    taps.reserve(onsets.size());
                    for (const double at : onsets) {
                        taps.push_back(at + jitter(random));
                    }
                    for (std::size_t c = 0; c < candidates.size(); ++c) {
                        rows[c].count(snappings[c](taps), onsets, tune, shortest, tempo);
                    }
                }
            }
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                const Row& row = rows[c];
                const double n = static_cast<double>(row.taps);
                const double mean = row.offSum / n;
                std::printf(
                    "| %s | %s | %s | %.2f %% | %.2f %% | %.1f %% | %+.1f ms, %.1f ms |\n",
                    timbre.name, kMixNames[static_cast<int>(mix)], candidates[c].name,
                    row.shortest.percent(), row.tempo.percent(),
                    100.0 * static_cast<double>(row.withinFiveMs) / static_cast<double>(row.taps),
                    mean, std::sqrt(std::max(0.0, row.offSquares / n - mean * mean)));
            }
            std::fflush(stdout);
        }
    }
    std::printf("\naubio: %.1f ms per song second; note model: %.1f ms per song second\n",
                detectMs / (songMs / 1000), modelMs / (songMs / 1000));
    return 0;
}
