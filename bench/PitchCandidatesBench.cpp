// How often the pitch candidates of tapped notes hold the played pitch: a leaping melody of
// piano, flute and voice (General MIDI), alone, over a pad and bass 6 dB under it, and with
// drums besides, tapped at every note start the way people tap (late 30 ms on average, sd 35 ms,
// normal), exactly, or early or late by up to a jitter (uniform); fixed seeds. Then the whole
// path's time per minute of song on one core: the song's mono mix at the model's rate, the note
// model, the candidates. Last, how well the first candidate's confidence tells a wrong first from a
// right one on the songs with accompaniment: at each threshold, the share of wrong firsts under it
// (doubtful, as they should be) and of right firsts under it (doubted for nothing).
//
//   bench_pitch_candidates [notes per song] [late|exact|jitter ms] [verbose 0|1] [onset weight]
//                          [octave penalty] [held penalty] [carried penalty]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AccompaniedSongs.h"
#include "PitchTally.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"

namespace {

using namespace kavrel;
using namespace kavrel::testing;
using Clock = std::chrono::steady_clock;

constexpr double kBpm = 100;
constexpr double kLeadInMs = 1000;

struct Timbre {
    const char* name;
    std::uint8_t program;
};
const Timbre kTimbres[] = {{"piano", 0}, {"flute", 73}, {"voice (Voice Oohs)", 53}};
const char* const kBackingNames[] = {"alone", "pad and bass -6 dB", "pad, bass, drums"};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 150;
    const std::string tapping = argc > 2 ? argv[2] : "late";
    const int jitterMs = std::atoi(tapping.c_str());
    const bool uniform = tapping != "late" && tapping != "exact";
    const bool verbose = argc > 3 && std::atoi(argv[3]) != 0;
    // Scoring weights to try: onset, octave penalty, held and carried penalties.
    PitchCandidateOptions options;
    options.onsetWeight = argc > 4 ? std::atof(argv[4]) : options.onsetWeight;
    options.octavePenalty = argc > 5 ? std::atof(argv[5]) : options.octavePenalty;
    options.heldPenalty = argc > 6 ? std::atof(argv[6]) : options.heldPenalty;
    options.carriedPenalty = argc > 7 ? std::atof(argv[7]) : options.carriedPenalty;
    const std::unique_ptr<LazyPitchBackend> backend = LazyPitchBackend::besideProgram();
    const NoteModelLoad load = backend->noteModel();
    if (!load.model) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    if (uniform) {
        std::printf("%d notes a song, taps within ±%d ms of each note start\n\n", count, jitterMs);
    } else {
        std::printf("%d notes a song, taps %s\n\n", count,
                    nameOf(tapping == "late" ? bench::TapModel::Late : bench::TapModel::Exact));
    }
    std::printf(
        "| timbre | mix | first right | among three | within an octave | orange of right | "
        "orange of wrong (wrong) |\n|---|---|---|---|---|---|---|\n");
    bench::PitchTally alone;
    bench::PitchTally accompanied;
    double songSeconds = 0;
    double inputSeconds = 0;
    double modelSeconds = 0;
    double candidateSeconds = 0;
    std::vector<double> rightConfidences;
    std::vector<double> wrongConfidences;
    for (const Timbre& timbre : kTimbres) {
        for (const Backing backing : {Backing::None, Backing::PadAndBass, Backing::Drums}) {
            const auto seed = static_cast<unsigned>(timbre.program * 3 + static_cast<int>(backing));
            const std::vector<SongNote> melody = leapingMelody(seed, count, kBpm, kLeadInMs);
            const double endMs = melody.back().startMs + melody.back().lengthMs / 0.92;
            const auto song = renderAccompanied(melody, timbre.program, backing, kBpm, kLeadInMs,
                                                endMs, endMs + 1000);
            songSeconds += static_cast<double>(song->totalFrames()) / song->sampleRate();
            auto start = Clock::now();
            const std::vector<float> input = modelInputOf(*song, *backend->resampler());
            inputSeconds += secondsSince(start);
            start = Clock::now();
            const NoteModelRun run = activationsOf(*load.model, input);
            modelSeconds += secondsSince(start);
            if (!run.ok()) {
                std::fprintf(stderr, "the model failed: %s\n", run.error.c_str());
                return 1;
            }
            std::mt19937 random(seed + 1);
            std::uniform_int_distribution<int> jitter(-jitterMs, jitterMs);
            std::vector<double> starts;
            for (const SongNote& n : melody) {
                starts.push_back(n.startMs);
            }
            std::vector<double> taps = bench::tapsOf(
                starts, tapping == "late" ? bench::TapModel::Late : bench::TapModel::Exact,
                seed + 1);
            if (uniform) {
                for (double& tap : taps) {
                    tap += jitter(random);
                }
            }
            taps.push_back(endMs);
            start = Clock::now();
            const std::vector<NoteCandidates> found =
                pitchCandidates(run.activations, taps, options);
            candidateSeconds += secondsSince(start);
            bench::PitchTally tally;
            for (std::size_t i = 0; i < melody.size(); ++i) {
                const std::vector<int>& notes = found[i].notes;
                const int played = melody[i].note;
                const bool right = !notes.empty() && notes[0] == played;
                tally.add(found[i], played);
                if (backing != Backing::None) {
                    (right ? rightConfidences : wrongConfidences).push_back(found[i].confidence);
                }
                const bool among = std::find(notes.begin(), notes.end(), played) != notes.end();
                if (verbose && (notes.empty() || notes[0] != played)) {
                    std::printf(
                        "  note %zu at %.0f ms, %.0f ms long, tapped %+.0f ms, played %d "
                        "(prev %d) got",
                        i, melody[i].startMs, melody[i].lengthMs, taps[i] - starts[i], played,
                        i > 0 ? melody[i - 1].note : 0);
                    for (const int n : notes) {
                        std::printf(" %d", n);
                    }
                    std::printf(" conf %.2f%s\n", found[i].confidence, among ? "" : " MISSED");
                }
            }
            std::printf("| %s | %s ", timbre.name, kBackingNames[static_cast<int>(backing)]);
            tally.print();
            std::printf("\n");
            (backing == Backing::None ? alone : accompanied).add(tally);
        }
    }
    std::printf("| all | alone ");
    alone.print();
    std::printf("\n| all | accompanied ");
    accompanied.print();
    std::printf("\n");
    const auto shareUnder = [](const std::vector<double>& values, double threshold) {
        const auto under =
            std::count_if(values.begin(), values.end(), [&](double v) { return v < threshold; });
        return values.empty() ? 0.0 : 100.0 * static_cast<double>(under) / values.size();
    };
    std::printf(
        "\nWith accompaniment:\n\n| confidence under | wrong firsts (of %zu) | right firsts (of "
        "%zu) |\n"
        "|---|---|---|\n",
        wrongConfidences.size(), rightConfidences.size());
    for (const double threshold : {0.2, 0.3, 0.4, 0.5, 0.6, 0.7}) {
        std::printf("| %.1f | %.1f %% | %.1f %% |\n", threshold,
                    shareUnder(wrongConfidences, threshold),
                    shareUnder(rightConfidences, threshold));
    }
    const double minutes = songSeconds / 60;
    std::printf(
        "\nper minute of song (%.1f min in all): mono mix and resampling %.2f s, note model "
        "%.2f s, candidates %.4f s; whole path %.2f s\n",
        minutes, inputSeconds / minutes, modelSeconds / minutes, candidateSeconds / minutes,
        (inputSeconds + modelSeconds + candidateSeconds) / minutes);
    return 0;
}
