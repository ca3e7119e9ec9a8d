// Note lengths right and taps' distance to their note starts, before and after snapping them to
// the song's onsets. Each known tune is rendered by the built-in synthesizer in three timbres:
// the melody alone, with a pad and a bass 6 dB under it, and with drums besides. Taps land at
// every note start and on a closing note, by one of three human tap models (fixed seeds):
// late 30 ms on average with a normal spread of 35 ms, as people tap along; exactly on the
// note starts; or evenly early or late by up to the jitter. The lengths quantise() gives are
// compared with the tune's, under the shortest-note rule with the tune's minimum note and under
// the tempo rule with the tune's own quarter note. The taps snap to each curve in turn: aubio's
// onsets of the whole mix, the note model's onsets of the melody's range (half way up their
// attacks, at their tops), aubio's onsets weighted by the model's, and the model's onsets of
// each tap's own note's pitch (at the tops, half way up, and in the middle of each attack as
// snapCurveOf reads them, whose spread stays at its own).
//
// Given `--recordings DIR` (the shared real recordings), it measures the Filosax saxophone
// takes instead: each take alone and mixed with its real backing as loud as the sax and 6 dB
// under, tapped at its annotated note starts; the lengths テンポで解析 gives at the take's mean
// tempo against the score's grid (`s_rhythmic_position` in bars of four crochets), and the
// distances.
//
// Given `--dump`, it lists on stderr every length テンポで解析 gets wrong after snapCurveOf: the
// taps around it, tapped and snapped, from their note starts, and from the nearest half beat
// (where the accompaniment starts its notes).
//
//   bench_snap_accuracy [--taps late|exact|even] [--recordings DIR] [--dump] [tappings]
//                       [aubio method] [minimum contrast] [note rise weight]
//                       [lowest and highest MIDI note of the melody]
//                       [semitones either side of a note's own pitch] [jitter in ms]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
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
#include "platform/SongDecoder.h"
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
    long worse = 0;                 // snapped more than 20 ms further from the start than tapped
    std::vector<double> distances;  // |snapped tap - note start|
    void countTaps(const std::vector<double>& tapped, const std::vector<double>& snapped,
                   const std::vector<double>& onsets) {
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            const double off = snapped[i] - onsets[i];
            offSum += off;
            offSquares += off * off;
            withinFiveMs += std::abs(off) <= 5 ? 1 : 0;
            worse += std::abs(off) > std::abs(tapped[i] - onsets[i]) + 20 ? 1 : 0;
            distances.push_back(std::abs(off));
            ++taps;
        }
    }
    void count(const std::vector<double>& tapped, const std::vector<double>& snapped,
               const std::vector<double>& onsets, const Tune& tune,
               const QuantiseSettings& byShortest, const QuantiseSettings& byTempo) {
        shortest.count(snapped, byShortest, tune.lengths);
        tempo.count(snapped, byTempo, tune.lengths);
        countTaps(tapped, snapped, onsets);
    }
    double quantile(double q) const {
        if (distances.empty()) {
            return 0;
        }
        std::vector<double> sorted = distances;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
    }
    // The distances' median and p90, the share moved further away, mean and spread of offsets.
    void printDistances() const {
        const double n = static_cast<double>(taps);
        const double mean = n > 0 ? offSum / n : 0;
        std::printf("%.1f ms | %.1f ms | %.1f %% | %.1f %% | %+.1f ms, %.1f ms |", quantile(0.5),
                    quantile(0.9), n > 0 ? 100.0 * static_cast<double>(withinFiveMs) / n : 0,
                    n > 0 ? 100.0 * static_cast<double>(worse) / n : 0, mean,
                    std::sqrt(std::max(0.0, n > 0 ? offSquares / n - mean * mean : 0)));
    }
};

// How people tap: each note start plus an offset drawn from one of these.
enum class TapModel { Late, Exact, Even };

struct Tapper {
    TapModel model;
    int jitterMs;
    std::mt19937 random;
    double offset() {
        switch (model) {
            case TapModel::Late:
                return std::normal_distribution<double>(30, 35)(random);
            case TapModel::Exact:
                return 0;
            case TapModel::Even:
                break;
        }
        return std::uniform_int_distribution<int>(-jitterMs, jitterMs)(random);
    }
    std::vector<double> taps(const std::vector<double>& onsets) {
        std::vector<double> tapped;
        tapped.reserve(onsets.size());
        for (const double at : onsets) {
            tapped.push_back(at + offset());
        }
        return tapped;
    }
};

const char* nameOf(TapModel model, int jitterMs) {
    static std::string even;
    switch (model) {
        case TapModel::Late:
            return "late 30 ms on average, sd 35 ms (normal)";
        case TapModel::Exact:
            return "exactly on the note starts";
        case TapModel::Even:
            break;
    }
    even = "evenly early or late by up to " + std::to_string(jitterMs) + " ms";
    return even.c_str();
}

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
    std::function<Snapping(const OnsetCurve&, const PitchActivations&, const Song&)> snapping;
};

// A sound file decoded whole, or nothing.
std::shared_ptr<Song> decoded(const std::filesystem::path& path) {
    SongDecoder decoder(path.string(), {});
    decoder.wait();
    return decoder.state() == SongDecoding::State::Done ? decoder.song() : nullptr;
}

double powerOf(const Song& song) {
    double sum = 0;
    const std::int64_t frames = song.decodedFrames();
    std::vector<float> stereo(2);
    for (std::int64_t f = 0; f < frames; ++f) {
        song.read(f, 1, stereo.data());
        sum += 0.5 * (stereo[0] * stereo[0] + stereo[1] * stereo[1]);
    }
    return frames > 0 ? sum / static_cast<double>(frames) : 0;
}

// `take` with `backing` mixed in `db` dB under the take's own power (none: the take alone).
std::shared_ptr<Song> mixed(const Song& take, const Song* backing, double db) {
    const std::int64_t frames = take.decodedFrames();
    auto song = std::make_shared<Song>(take.sampleRate(), frames, frames);
    const double gain = backing ? std::sqrt(powerOf(take) / std::max(powerOf(*backing), 1e-12)) *
                                      std::pow(10.0, -db / 20)
                                : 0;
    std::vector<float> a(2);
    std::vector<float> b(2, 0.0F);
    for (std::int64_t f = 0; f < frames; ++f) {
        take.read(f, 1, a.data());
        if (backing) {
            backing->read(f, 1, b.data());
        }
        for (int c = 0; c < 2; ++c) {
            a[static_cast<std::size_t>(c)] =
                std::clamp(static_cast<float>(a[static_cast<std::size_t>(c)] +
                                              gain * b[static_cast<std::size_t>(c)]),
                           -1.0F, 1.0F);
        }
        song->append(a.data(), 1);
    }
    song->finish();
    return song;
}

// A Filosax take's annotated notes: where each starts (ms, in order), and the score's grid for
// the lengths from one start to the next.
struct TakeNotes {
    std::vector<double> starts;
    std::vector<std::uint32_t> lengths;  // sixteenths from each start to the next
    double quarterNoteMs = 0;            // at the take's mean tempo, as a user would tap it
};

TakeNotes takeNotesOf(const std::filesystem::path& json) {
    std::ifstream in(json);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    struct Note {
        double startMs;
        double tick;  // sixteenths from the first bar, on the score's grid
        double bpm;
    };
    std::vector<Note> notes;
    const std::string key = "\"a_start_time\":";
    for (std::size_t at = all.find(key); at != std::string::npos;) {
        const std::size_t next = all.find(key, at + 1);
        const auto field = [&](const char* name) {
            const std::string quoted = std::string("\"") + name + "\":";
            const std::size_t found = all.find(quoted, at);
            return found < next ? std::strtod(all.c_str() + found + quoted.size(), nullptr) : 0.0;
        };
        const double crochet = std::max(field("crochet_num"), 1.0);
        // Four crochets a bar: every Filosax piece is in 4/4.
        const double ticks = field("bar_num") * 4 * crochet + field("s_rhythmic_position");
        notes.push_back({1000.0 * field("a_start_time"), ticks * 4 / crochet, field("tempo")});
        at = next;
    }
    std::sort(notes.begin(), notes.end(),
              [](const Note& a, const Note& b) { return a.startMs < b.startMs; });
    TakeNotes take;
    double bpmSum = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        take.starts.push_back(notes[i].startMs);
        bpmSum += notes[i].bpm;
        if (i + 1 < notes.size()) {
            take.lengths.push_back(
                static_cast<std::uint32_t>(std::lround(notes[i + 1].tick - notes[i].tick)));
        }
    }
    take.quarterNoteMs = bpmSum > 0 ? 60000.0 * static_cast<double>(notes.size()) / bpmSum : 0;
    return take;
}

// The Filosax takes under `root`, alone and over their backing, tapped at their annotated
// note starts and snapped by each candidate.
int measureRecordings(const std::filesystem::path& root, TapModel tapModel, int tappings,
                      int jitterMs, const AubioOnsetDetection::Settings& detection,
                      LazyPitchBackend& pitch, NoteModel& model,
                      const std::vector<Candidate>& candidates) {
    const std::filesystem::path filosax = root / "filosax";
    if (!std::filesystem::is_directory(filosax)) {
        std::fprintf(stderr, "no Filosax takes under %s (give the shared recordings' folder)\n",
                     root.string().c_str());
        return 1;
    }
    struct Mix {
        const char* name;
        const char* backing;  // under Backing/NN, or none
        double db;
    };
    const Mix mixes[] = {{"sax alone", nullptr, 0},
                         {"piano and drums, 0 dB", "Piano_Drums.wav", 0},
                         {"piano and drums, -6 dB", "Piano_Drums.wav", 6},
                         {"bass and drums, 0 dB", "Bass_Drums.wav", 0},
                         {"bass and drums, -6 dB", "Bass_Drums.wav", 6}};
    std::printf(
        "Distance to the annotated note starts of the Filosax takes from taps %s, %d tappings "
        "of each take, unsnapped and snapped to each curve\n\n",
        nameOf(tapModel, jitterMs), tappings);
    std::printf(
        "| mix | curve | テンポで解析 (the score's grid, the take's mean tempo) | distance: median "
        "| "
        "p90 | within 5 ms | > 20 ms further | offset: mean, spread |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const Mix& mix : mixes) {
        std::vector<Row> rows(candidates.size());
        long takes = 0;
        for (const char* participant : {"Participant 1", "Participant 2"}) {
            for (const char* piece : {"01", "02"}) {
                const std::filesystem::path dir = filosax / participant / piece;
                const auto sax = decoded(dir / "Sax.wav");
                const TakeNotes notes = takeNotesOf(dir / "annotations.json");
                const std::vector<double>& onsets = notes.starts;
                const QuantiseSettings tempo{
                    UnitRule::Tempo, static_cast<std::int32_t>(std::lround(notes.quarterNoteMs))};
                const auto backing =
                    mix.backing ? decoded(filosax / "Backing" / piece / mix.backing) : nullptr;
                if (!sax || onsets.empty() || (mix.backing && !backing)) {
                    std::fprintf(stderr, "cannot read the take in %s\n", dir.string().c_str());
                    return 1;
                }
                const auto song = mixed(*sax, backing.get(), mix.db);
                OnsetProgress progress;
                const auto aubio = AubioOnsetDetection(detection).detect(*song, progress);
                const NoteModelRun run =
                    activationsOf(model, modelInputOf(*song, *pitch.resampler()));
                if (!aubio || !run.ok()) {
                    std::fprintf(stderr, "no onset curve or activations\n");
                    return 1;
                }
                Tapper tapper{tapModel, jitterMs,
                              std::mt19937(static_cast<unsigned>(0x66696c6f + takes))};
                for (int tapping = 0; tapping < tappings; ++tapping) {
                    const std::vector<double> taps = tapper.taps(onsets);
                    for (std::size_t c = 0; c < candidates.size(); ++c) {
                        const Snapping snapping =
                            candidates[c].snapping(*aubio, run.activations, *song);
                        const std::vector<double> snapped = snapping(taps);
                        rows[c].tempo.count(snapped, tempo, notes.lengths);
                        rows[c].countTaps(taps, snapped, onsets);
                    }
                }
                ++takes;
            }
        }
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            std::printf("| %s | %s | %.1f %% | ", mix.name, candidates[c].name,
                        rows[c].tempo.percent());
            rows[c].printDistances();
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    return 0;
}

// Each length テンポで解析 gets wrong: the taps around it, tapped and snapped, from their note
// starts, and where the nearest beat (the accompaniment's onsets) lies from the snapped tap.
void dumpWrong(const char* timbre, int mix, std::size_t tuneIndex, const Tune& tune,
               const std::vector<double>& onsets, const std::vector<double>& taps,
               const std::vector<double>& snapped) {
    const double beat = 60000.0 / tune.bpm;
    const auto unit = static_cast<double>(std::lround(60000.0 / tune.bpm) / 4);
    const auto beatOff = [&](double at) {
        const double halfBeat = beat / 2;
        const double k = std::round((at - kLeadInMs) / halfBeat);
        return at - (kLeadInMs + k * halfBeat);
    };
    for (std::size_t i = 0; i + 1 < taps.size() && i < tune.lengths.size(); ++i) {
        const double interval =
            static_cast<double>(std::lround(snapped[i + 1]) - std::lround(snapped[i]));
        const auto got = static_cast<long>(std::floor(interval / unit + 0.5));
        if (got == static_cast<long>(tune.lengths[i])) {
            continue;
        }
        std::fprintf(stderr,
                     "WRONG %s mix%d tune%zu note%zu want %u got %ld | tap %+.0f -> %+.0f "
                     "(beat %+.0f) | next %+.0f -> %+.0f (beat %+.0f) | prev len %.0f ms\n",
                     timbre, mix, tuneIndex, i, tune.lengths[i], got, taps[i] - onsets[i],
                     snapped[i] - onsets[i], beatOff(snapped[i]), taps[i + 1] - onsets[i + 1],
                     snapped[i + 1] - onsets[i + 1], beatOff(snapped[i + 1]),
                     i > 0 ? onsets[i] - onsets[i - 1] : 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args = {argv[0]};
    TapModel tapModel = TapModel::Late;
    std::optional<std::filesystem::path> recordings;
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--taps" && i + 1 < argc) {
            const std::string model = argv[++i];
            tapModel = model == "exact"  ? TapModel::Exact
                       : model == "even" ? TapModel::Even
                                         : TapModel::Late;
        } else if (arg == "--dump") {
            dump = true;
        } else if (arg == "--recordings" && i + 1 < argc) {
            recordings = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    argc = static_cast<int>(args.size());
    argv = args.data();
    const int tappings = tapModel == TapModel::Exact ? 1 : (argc > 1 ? std::atoi(argv[1]) : 200);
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
    SnapOptions asItWas = snapping;
    asItWas.middleOfAttack = true;
    asItWas.backShare = 0.38;
    asItWas.forwardShare = 0.38;
    asItWas.reachBackMs = 80;
    asItWas.reachForwardMs = 80;
    asItWas.onOnsetMs = -1;
    // Which of the candidates below is snapCurveOf, the one the window and the tool snap by.
    constexpr std::size_t kSnapCurveOf = 7;
    const std::vector<Candidate> candidates = {
        {"none",
         [](const OnsetCurve&, const PitchActivations&, const Song&) -> Snapping {
             return [](const std::vector<double>& taps) { return taps; };
         }},
        {"aubio", [&](const OnsetCurve& aubio, const PitchActivations&,
                      const Song&) { return toCurve(aubio, snapping); }},
        {"model, half way up",
         [&](const OnsetCurve&, const PitchActivations& a, const Song&) {
             return toCurve(melodyOnsetCurve(a, melody), halfWay);
         }},
        {"model, top", [&](const OnsetCurve&, const PitchActivations& a,
                           const Song&) { return toCurve(melodyOnsetCurve(a, melody), atTop); }},
        {"aubio × model",
         [&](const OnsetCurve& aubio, const PitchActivations& a, const Song&) {
             return toCurve(onsetsOfMelody(aubio, melodyOnsetCurve(a, melody)), snapping);
         }},
        {"own pitch, top",
         [&](const OnsetCurve&, const PitchActivations& a, const Song&) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 return snapTaps(taps, ownPitchOnsets(a, taps, own), atTop);
             };
         }},
        {"own pitch, half way up",
         [&](const OnsetCurve&, const PitchActivations& a, const Song&) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 return snapTaps(taps, ownPitchOnsets(a, taps, own), halfWay);
             };
         }},
        {"own pitch, middle (snapCurveOf)",
         [&](const OnsetCurve& aubio, const PitchActivations& a, const Song& song) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 const SnapCurve chosen = *snapCurveOf(&a, &aubio, taps, melody, &song);
                 SnapOptions options = chosen.options;
                 options.minimumContrast = snapping.minimumContrast;
                 return snapTaps(taps, chosen.curveNear, options, chosen.otherwise);
             };
         }},
        {"own pitch, middle, as it was (38 % and 80 ms each way, no pitch change, no floor, no "
         "whole range)",
         [&](const OnsetCurve&, const PitchActivations& a, const Song&) -> Snapping {
             return [&](const std::vector<double>& taps) {
                 OwnPitchOptions attacksOnly = own;
                 attacksOnly.pitchChangeWeight = 0;
                 return snapTaps(taps, ownPitchOnsets(a, taps, attacksOnly), asItWas);
             };
         }},
    };
    if (recordings) {
        return measureRecordings(*recordings, tapModel, tappings, jitterMs, detection, *pitch,
                                 *load.model, candidates);
    }
    std::printf(
        "Lengths right and distance to the note starts from taps %s, %d tappings of each of "
        "%zu tunes, unsnapped and snapped to each curve\n\n",
        nameOf(tapModel, jitterMs), tappings, kTunes.size());
    std::printf(
        "| timbre | mix | curve | 解析 (tune's minimum note) | テンポで解析 | distance: median | "
        "p90 | within 5 ms | > 20 ms further | offset: mean, spread |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n");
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
                    snappings.push_back(c.snapping(*aubio, run.activations, *song));
                }
                const QuantiseSettings shortest{UnitRule::Shortest, 0,
                                                noteValueAt(tune.minimumNote)};
                const QuantiseSettings tempo{
                    UnitRule::Tempo, static_cast<std::int32_t>(std::lround(60000.0 / tune.bpm))};
                Tapper tapper{tapModel, jitterMs,
                              std::mt19937(static_cast<unsigned>(0x736e6170 + t * 7 +
                                                                 static_cast<int>(mix)))};
                for (int tapping = 0; tapping < tappings; ++tapping) {
                    const std::vector<double> taps = tapper.taps(onsets);
                    for (std::size_t c = 0; c < candidates.size(); ++c) {
                        const std::vector<double> snapped = snappings[c](taps);
                        rows[c].count(taps, snapped, onsets, tune, shortest, tempo);
                        if (dump && c == kSnapCurveOf) {
                            dumpWrong(timbre.name, static_cast<int>(mix), t, tune, onsets, taps,
                                      snapped);
                        }
                    }
                }
            }
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                const Row& row = rows[c];
                std::printf("| %s | %s | %s | %.2f %% | %.2f %% | ", timbre.name,
                            kMixNames[static_cast<int>(mix)], candidates[c].name,
                            row.shortest.percent(), row.tempo.percent());
                row.printDistances();
                std::printf("\n");
            }
            std::fflush(stdout);
        }
    }
    std::printf("\naubio: %.1f ms per song second; note model: %.1f ms per song second\n",
                detectMs / (songMs / 1000), modelMs / (songMs / 1000));
    return 0;
}
