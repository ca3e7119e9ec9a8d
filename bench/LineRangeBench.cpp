// The "音域" against real sound: how often the first pitch candidate (and any of the three) is
// the note sung or played, and how many first guesses are an octave, a twelfth or two octaves
// off, with the old default range C3–C6, a wider default E2–C6, and the range lineRangeOf finds
// from the tapped line (and a few other ways of finding it, for comparison). Material: the two
// solo singers voice-10 and voice-14, and the four filosax saxophone takes alone and mixed with
// both their backing tracks as loud as the sax and 6 dB under it.
//
// Material and reference notes as bench/Recordings.h gives them: the saxophone's and the
// annotated singer's (vocadito_1, when its folder is given) by ear, voice-10's and voice-14's
// from aubio's yinfft on the solo voice.
//
// Taps: one at each note start and one at the last note's end, tapped as people tap along, late
// by 30 ms on average with a normal spread of 35 ms (five tappings, fixed seeds), and exactly on
// the starts as the other anchor.
//
//   bench_line_range RECORDINGS [VOCADITO]   (the shared recordings folder, e.g.
//   ../shared/recordings, and the folder holding vocadito_1.wav with its notes)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Recordings.h"
#include "pitch/LineRange.h"
#include "pitch/ModelWindows.h"
#include "pitch/PitchCandidates.h"
#include "pitch/SongModelInput.h"
#include "platform/LazyPitchBackend.h"

namespace {

using namespace kavrel;

using bench::PlayedNote;

struct Material {
    std::string name;
    std::vector<float> mono;
    int rate = 0;
    std::vector<PlayedNote> notes;
};

struct Tally {
    int notes = 0, first = 0, three = 0, overtone = 0, below = 0, belowRight = 0;
    void add(const NoteCandidates& c, int played) {
        ++notes;
        const bool right = !c.notes.empty() && c.notes[0] == played;
        first += right ? 1 : 0;
        three += std::find(c.notes.begin(), c.notes.end(), played) != c.notes.end() ? 1 : 0;
        const int off = c.notes.empty() ? 0 : std::abs(c.notes[0] - played);
        overtone += (off == 12 || off == 19 || off == 24) ? 1 : 0;
        below += played < 48 ? 1 : 0;
        belowRight += played < 48 && right ? 1 : 0;
    }
    void add(const Tally& t) {
        notes += t.notes, first += t.first, three += t.three, overtone += t.overtone;
        below += t.below, belowRight += t.belowRight;
    }
};

struct Way {
    const char* name;
    std::optional<NoteRange> fixed;
    LineRangeOptions finding;
};

std::vector<double> tapsOf(const std::vector<PlayedNote>& notes, std::mt19937* random) {
    std::normal_distribution<double> late(30, 35);
    std::vector<double> taps;
    for (const PlayedNote& n : notes) {
        const double tap = n.startMs + (random ? late(*random) : 0.0);
        taps.push_back(std::max(taps.empty() ? 0.0 : taps.back() + 1, tap));
    }
    taps.push_back(std::max(taps.back() + 1, notes.back().endMs));
    return taps;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::filesystem::exists(std::filesystem::path(argv[1]) / "voice-10.wav")) {
        std::fprintf(
            stderr,
            "usage: bench_line_range RECORDINGS [VOCADITO] (the shared recordings folder with "
            "voice-10.wav, voice-14.wav and filosax/; not found)\n");
        return 1;
    }
    std::vector<Material> materials;
    for (const bench::Recording& r :
         bench::realRecordings(argv[1], argc > 2 ? argv[2] : std::filesystem::path())) {
        const std::vector<double> mixes =
            r.backing.empty() ? std::vector<double>{NAN} : std::vector<double>{NAN, 0, -6};
        for (const double db : mixes) {
            materials.push_back(
                {r.name + " " + bench::nameOf(db), bench::mixed(r, db), r.rate, r.notes});
        }
    }
    const std::unique_ptr<LazyPitchBackend> backend = LazyPitchBackend::besideProgram();
    const NoteModelLoad load = backend->noteModel();
    if (!load.model) {
        std::fprintf(stderr, "no note model: %s\n", load.error.c_str());
        return 1;
    }
    LineRangeOptions tight;
    tight.endShare = 0;
    tight.margin = 1;
    LineRangeOptions loose;
    loose.endShare = 0.1;
    loose.margin = 3;
    LineRangeOptions wideSearch;
    wideSearch.searched = {36, 96};
    const std::vector<Way> ways = {
        {"C3-C6 (old default)", NoteRange{48, 84}, {}},
        {"E2-C6 (wider default)", NoteRange{40, 84}, {}},
        {"C2-C7 (searched)", NoteRange{36, 96}, {}},
        {"found (5 %, ±2, as the window)", std::nullopt, {}},
        {"found (ends, ±1)", std::nullopt, tight},
        {"found (10 %, ±3)", std::nullopt, loose},
        {"found in C2-C7", std::nullopt, wideSearch},
    };
    for (const bool late : {true, false}) {
        std::printf(
            "\n%s\n\n| material | notes (below C3) | range way | first right | among three "
            "| octave/twelfth of first | below C3 right | found range |\n"
            "|---|---|---|---|---|---|---|---|\n",
            late ? "taps late 30 ± 35 ms (normal), five tappings" : "taps exact");
        std::vector<Tally> totals(ways.size());
        for (const Material& m : materials) {
            const NoteModelRun run = activationsOf(
                *load.model, modelInputOf(*bench::songOf(m.mono, m.rate), *backend->resampler()));
            if (!run.ok()) {
                std::fprintf(stderr, "%s: %s\n", m.name.c_str(), run.error.c_str());
                return 1;
            }
            for (std::size_t w = 0; w < ways.size(); ++w) {
                Tally tally;
                std::string found;
                for (int tapping = 0; tapping < (late ? 5 : 1); ++tapping) {
                    std::mt19937 random(static_cast<unsigned>(tapping + 1));
                    const std::vector<double> taps = tapsOf(m.notes, late ? &random : nullptr);
                    std::optional<NoteRange> range = ways[w].fixed;
                    if (!range) {
                        range = lineRangeOf(run.activations, taps, ways[w].finding);
                        found += range ? " " + std::to_string(range->lowest) + "-" +
                                             std::to_string(range->highest)
                                       : " none";
                    }
                    PitchCandidateOptions options;
                    options.lowestNote = range ? range->lowest : 48;
                    options.highestNote = range ? range->highest : 84;
                    const auto candidates = pitchCandidates(run.activations, taps, options);
                    for (std::size_t i = 0; i < m.notes.size(); ++i) {
                        tally.add(candidates[i], m.notes[i].note);
                    }
                }
                totals[w].add(tally);
                int lo = 127, hi = 0;
                for (const PlayedNote& n : m.notes) {
                    lo = std::min(lo, n.note), hi = std::max(hi, n.note);
                }
                std::printf(
                    "| %s | %zu (%d) notes %d-%d | %s | %.1f %% | %.1f %% | %.1f %% | %d/%d |%s "
                    "|\n",
                    m.name.c_str(), m.notes.size(), tally.below / (late ? 5 : 1), lo, hi,
                    ways[w].name, 100.0 * tally.first / tally.notes,
                    100.0 * tally.three / tally.notes, 100.0 * tally.overtone / tally.notes,
                    tally.belowRight, tally.below, found.c_str());
            }
        }
        for (std::size_t w = 0; w < ways.size(); ++w) {
            const Tally& t = totals[w];
            std::printf("| all | %d | %s | %.1f %% | %.1f %% | %.1f %% | %d/%d | |\n", t.notes,
                        ways[w].name, 100.0 * t.first / t.notes, 100.0 * t.three / t.notes,
                        100.0 * t.overtone / t.notes, t.belowRight, t.below);
        }
    }
    return 0;
}
