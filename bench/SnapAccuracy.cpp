// Note lengths right from jittered taps before and after snapping them to the song's onsets.
// Each known tune is rendered by the built-in synthesizer: the melody alone, with a pad and a
// bass 6 dB under it, and with drums besides. Taps land at every note start and on a closing
// note, early or late by up to the jitter (uniform, fixed seed); the lengths quantise() gives
// are compared with the tune's, under the shortest-note rule with the tune's minimum note
// and under the tempo rule with the tune's own quarter note (bench_snap_accuracy [tappings] [aubio
// method] [minimum contrast]).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "AccompaniedSongs.h"
#include "KnownTunes.h"
#include "RenderedSongs.h"
#include "analysis/Quantisation.h"
#include "model/NoteValue.h"
#include "platform/AubioOnsetDetection.h"
#include "song/TapSnapping.h"

namespace {

using namespace kavrel;
using namespace kavrel::testing;

constexpr double kLeadInMs = 1000;
constexpr int kJitterMs = 35;
const char* const kMixNames[] = {"melody alone", "with pad and bass (-6 dB)",
                                 "with pad, bass and drums (-6 dB)"};

std::shared_ptr<Song> renderTune(const Tune& tune, const std::vector<double>& onsets,
                                 Backing backing) {
    std::vector<SongNote> notes = melodyNotes(onsets);
    notes.push_back({onsets.back(), 800, 0, 60, 100});  // the closing note, tapped too
    return renderAccompanied(notes, 0, backing, tune.bpm, kLeadInMs, onsets.back(),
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
        return 100.0 * static_cast<double>(right) / static_cast<double>(notes);
    }
};

struct Row {
    Tally shortestBefore, shortestAfter, tempoBefore, tempoAfter;
    double worstMs = 0;  // the farthest a snapped tap of a note start lay from it
    long withinFiveMs = 0, taps = 0;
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
    std::printf(
        "Lengths right from taps jittered by up to ±%d ms, %d tappings of each of %zu "
        "tunes, before → after snapping\n\n",
        kJitterMs, tappings, kTunes.size());
    std::printf(
        "| song | 解析 (tune's minimum note) | テンポで解析 | snapped taps within 5 ms | "
        "onsets: ms per song second |\n|---|---|---|---|---|\n");
    for (const Backing mix : {Backing::None, Backing::PadAndBass, Backing::Drums}) {
        Row row;
        double detectMs = 0;
        double songMs = 0;
        for (std::size_t t = 0; t < kTunes.size(); ++t) {
            const Tune& tune = kTunes[t];
            const std::vector<double> onsets = onsetsOf(tune.lengths, tune.bpm, kLeadInMs);
            const auto song = renderTune(tune, onsets, mix);
            OnsetProgress progress;
            const auto start = std::chrono::steady_clock::now();
            const auto curve = AubioOnsetDetection(detection).detect(*song, progress);
            detectMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            songMs += 1000.0 * static_cast<double>(song->totalFrames()) / song->sampleRate();
            if (!curve) {
                std::fprintf(stderr, "no onset curve\n");
                return 1;
            }
            const QuantiseSettings shortest{UnitRule::Shortest, 0, noteValueAt(tune.minimumNote)};
            const QuantiseSettings tempo{
                UnitRule::Tempo, static_cast<std::int32_t>(std::lround(60000.0 / tune.bpm))};
            std::mt19937 random(static_cast<unsigned>(0x736e6170 + t * 7 + static_cast<int>(mix)));
            std::uniform_int_distribution<int> jitter(-kJitterMs, kJitterMs);
            for (int tapping = 0; tapping < tappings; ++tapping) {
                std::vector<double> taps;
                for (const double at : onsets) {
                    taps.push_back(at + jitter(random));
                }
                const std::vector<double> snapped = snapTaps(taps, *curve, snapping);
                row.shortestBefore.count(taps, shortest, tune.lengths);
                row.shortestAfter.count(snapped, shortest, tune.lengths);
                row.tempoBefore.count(taps, tempo, tune.lengths);
                row.tempoAfter.count(snapped, tempo, tune.lengths);
                for (std::size_t i = 0; i < onsets.size(); ++i) {
                    const double off = std::abs(snapped[i] - onsets[i]);
                    row.worstMs = std::max(row.worstMs, off);
                    row.withinFiveMs += off <= 5 ? 1 : 0;
                    ++row.taps;
                }
            }
        }
        std::printf(
            "| %s | %.2f %% → %.2f %% | %.2f %% → %.2f %% | %.1f %% (worst %.0f ms) | %.1f |\n",
            kMixNames[static_cast<int>(mix)], row.shortestBefore.percent(),
            row.shortestAfter.percent(), row.tempoBefore.percent(), row.tempoAfter.percent(),
            100.0 * static_cast<double>(row.withinFiveMs) / static_cast<double>(row.taps),
            row.worstMs, detectMs / (songMs / 1000));
    }
    return 0;
}
