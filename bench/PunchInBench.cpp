// Punch-in on real playing: the notes of the four Filosax sax takes as annotated (each note
// from its start to the next one's, the last to its end) tapped by a human tap model, then a
// stretch of two to five notes tapped again and punched in: without the loop (the stretch ends
// at its last tap, the start of the note after it) and looped (its last note ends at B, set
// 0–100 ms before the next note's start). Tap models: late 30 ms on average with a normal
// spread of 35 ms, as people tap along, and exact taps (the same notes; the splice alone).
//
// Analysed: the capture analysed as "解析" does (shortest interval = sixteenth), the take
// punched in. Printed: punch-ins that leave the note count right; of the notes from the one
// before the stretch to the one after it, the share whose length is what exact taps give in
// the melody's sixteenth, beside the same notes of the capture before; and the notes outside
// them left exactly as they were. Taps: a take punched into the capture before its analysis,
// then the whole analysed, for the rules tried for which of the melody's taps are one with the
// take's ends. Needs the shared recordings:
//   bench_punch_in RECORDINGS [tappings per take]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/Quantisation.h"
#include "editing/PunchIn.h"
#include "model/DecimalText.h"

using namespace kavrel;

namespace {

struct Note {
    double start = 0;
    double end = 0;
};

std::vector<double> numbersAfter(const std::string& all, const std::string& key) {
    std::vector<double> values;
    for (std::size_t at = all.find(key); at != std::string::npos; at = all.find(key, at + 1)) {
        values.push_back(1000.0 * std::strtod(all.c_str() + at + key.size(), nullptr));
    }
    return values;
}

std::vector<Note> annotatedNotes(const std::filesystem::path& json) {
    std::ifstream in(json);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<double> starts = numbersAfter(text.str(), "\"a_start_time\":");
    const std::vector<double> ends = numbersAfter(text.str(), "\"a_end_time\":");
    std::vector<Note> notes;
    for (std::size_t k = 0; k < std::min(starts.size(), ends.size()); ++k) {
        notes.push_back({starts[k], ends[k]});
    }
    std::sort(notes.begin(), notes.end(),
              [](const Note& a, const Note& b) { return a.start < b.start; });
    return notes;
}

enum class TapModel { Late, Exact };

struct Tapper {
    TapModel model;
    std::mt19937 random;
    std::vector<std::uint32_t> tap(const std::vector<double>& times) {
        std::normal_distribution<double> late(30, 35);
        std::vector<std::uint32_t> taps;
        for (const double t : times) {
            const double at = t + (model == TapModel::Late ? late(random) : 0.0);
            taps.push_back(static_cast<std::uint32_t>(std::max(0.0, at) + 0.5));
        }
        return taps;
    }
};

bool rising(const std::vector<std::uint32_t>& taps) {
    return std::adjacent_find(taps.begin(), taps.end(), [](auto a, auto b) { return b <= a; }) ==
           taps.end();
}

// The note rows as "解析" writes them; the sixteenth it took.
std::optional<std::uint32_t> analyse(std::vector<MelodyRow>& rows) {
    std::vector<std::uint32_t> intervals;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        intervals.push_back(toUInt32(rows[k][Field::Interval]));
    }
    const Quantisation q = quantise(intervals, QuantiseSettings{});
    if (q.notes.empty()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < rows.size(); ++k) {
        rows[k][Field::Correction] = toText(q.notes[k - 1].correction);
        rows[k][Field::Length] = toText(q.notes[k - 1].sixteenths);
        rows[k][Field::Octave] = "4";
        rows[k][Field::PitchName] = "C";
        rows[k][Field::NoteNumber] = toText(100 + static_cast<int>(k));  // each note its own
    }
    return q.sixteenthMs;
}

std::vector<int> lengthsOf(const std::vector<MelodyRow>& rows) {
    std::vector<int> lengths;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        lengths.push_back(toInt(rows[k][Field::Length]));
    }
    return lengths;
}

// The shares of the sixteenth tried for how near a melody tap is one with a take's end.
constexpr double kShares[] = {0.0, 0.5, 0.75, 1.0};
constexpr int kRules = 4;
constexpr int kKept = 2;

struct Tally {
    int punchIns = 0;
    int countRight[kRules] = {};
    int near[kRules] = {};  // notes from the one before the stretch to the one after it
    int nearRight[kRules] = {};
    int nearRightBefore[kRules] = {};
    int outside = 0;
    int outsideKept = 0;
    int tapsCountRight[kRules] = {};
    int tapsAllRight[kRules] = {};
};

std::vector<int> exactLengths(const std::vector<double>& reference, std::uint32_t sixteenth) {
    std::vector<int> exact;
    for (std::size_t k = 0; k + 1 < reference.size(); ++k) {
        const auto interval = static_cast<std::uint32_t>(reference[k + 1] - reference[k] + 0.5);
        exact.push_back(static_cast<int>(std::max(1u, noteLength(interval, sixteenth).sixteenths)));
    }
    return exact;
}

void punchInOnce(const std::vector<double>& reference, Tapper& tapper, bool looped,
                 std::mt19937& random, Tally& tally) {
    const int n = static_cast<int>(reference.size()) - 1;  // notes
    const std::vector<std::uint32_t> capture = tapper.tap(reference);
    if (n < 3 || !rising(capture)) {
        return;
    }
    MarkedMelody melody = melodyOfTake(Take{capture, std::nullopt});
    const MarkedMelody taps = melody;
    const std::optional<std::uint32_t> sixteenth = analyse(melody.rows);
    if (!sixteenth || *sixteenth == 0) {
        return;
    }
    const std::vector<int> exact = exactLengths(reference, *sixteenth);
    // Notes first..last-1 tapped again; without the loop the take's last tap starts note last.
    const int first = std::uniform_int_distribution<int>(0, n - 2)(random);
    const int count = std::uniform_int_distribution<int>(2, 5)(random);
    const int last = std::min(first + count, n);
    Take take;
    const auto from = reference.begin() + first;
    if (looped) {
        take.taps = tapper.tap(std::vector<double>(from, reference.begin() + last));
        const double b = reference[last] - std::uniform_real_distribution<double>(0, 100)(random);
        take.ranToB = static_cast<std::uint32_t>(b);
    } else {
        take.taps = tapper.tap(std::vector<double>(from, reference.begin() + last + 1));
    }
    if (!rising(take.taps) || (take.ranToB && *take.ranToB <= take.taps.back())) {
        return;
    }
    ++tally.punchIns;
    const std::vector<int> before = lengthsOf(melody.rows);
    const int lo = std::max(0, first - 1);
    const int hi = std::min(n - 1, last);  // note `last` starts where the take ends
    const std::optional<std::uint32_t> tapped =
        tappedSixteenthMs(taps.rows, NoteValue::Sixteenth, NoteValue::Sixteenth);
    for (int r = 0; r < kRules; ++r) {
        const std::optional<MarkedMelody> made =
            punchIn(melody, take, sameTapMs(melody.rows, std::nullopt, kShares[r]));
        if (made && r == kKept) {
            // The notes outside the stretch, counted from its far side when the count changed.
            const int shift =
                static_cast<int>(made->rows.size()) - static_cast<int>(melody.rows.size());
            for (int k = 0; k < n; ++k) {
                if (k >= lo && k <= hi) {
                    continue;
                }
                ++tally.outside;
                const int at = k < lo ? k : k + shift;
                tally.outsideKept += at >= 0 && at < static_cast<int>(made->rows.size()) - 1 &&
                                     made->rows[static_cast<std::size_t>(at + 1)] ==
                                         melody.rows[static_cast<std::size_t>(k + 1)];
            }
        }
        if (made && static_cast<int>(made->rows.size()) - 1 == n) {
            ++tally.countRight[r];
            const std::vector<int> after = lengthsOf(made->rows);
            for (int k = lo; k <= hi; ++k) {
                const auto at = static_cast<std::size_t>(k);
                ++tally.near[r];
                tally.nearRight[r] += after[at] == exact[at];
                tally.nearRightBefore[r] += before[at] == exact[at];
            }
        }
        // The same take into the taps before their analysis, then the whole analysed.
        std::optional<MarkedMelody> retapped =
            punchIn(taps, take, sameTapMs(taps.rows, tapped, kShares[r]));
        if (!retapped || static_cast<int>(retapped->rows.size()) - 1 != n) {
            continue;
        }
        ++tally.tapsCountRight[r];
        if (const auto unit = analyse(retapped->rows)) {
            tally.tapsAllRight[r] += lengthsOf(retapped->rows) == exactLengths(reference, *unit);
        }
    }
}

double percent(int part, int whole) {
    return whole == 0 ? 0.0 : 100.0 * part / whole;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_punch_in RECORDINGS [tappings per take]\n");
        return 2;
    }
    const std::filesystem::path filosax = std::filesystem::path(argv[1]) / "filosax";
    const int tappings = argc > 2 ? std::atoi(argv[2]) : 500;
    std::vector<std::vector<double>> takes;
    for (const char* participant : {"Participant 1", "Participant 2"}) {
        for (const char* number : {"01", "02"}) {
            const auto json = filosax / participant / number / "annotations.json";
            if (!std::filesystem::exists(json)) {
                continue;
            }
            const std::vector<Note> notes = annotatedNotes(json);
            std::vector<double> reference;
            for (const Note& note : notes) {
                reference.push_back(note.start);
            }
            if (!notes.empty()) {
                reference.push_back(notes.back().end);
                takes.push_back(reference);
            }
        }
    }
    if (takes.empty()) {
        std::fprintf(stderr, "no Filosax takes under %s (give the shared recordings' folder)\n",
                     argv[1]);
        return 1;
    }
    std::printf(
        "%zu Filosax takes, %d tappings each; a melody tap is one with a take's end "
        "within the share of the sixteenth (0.75 kept)\n\n",
        takes.size(), tappings);
    std::printf(
        "| taps | loop | share | note count right | near the stretch right (capture "
        "before) | before analysis: count right, all lengths right |\n"
        "|---|---|---|---|---|---|\n");
    for (const TapModel model : {TapModel::Late, TapModel::Exact}) {
        for (const bool looped : {false, true}) {
            Tally tally;
            std::mt19937 random(27);
            Tapper tapper{model, std::mt19937(1)};
            for (const auto& reference : takes) {
                for (int t = 0; t < tappings; ++t) {
                    punchInOnce(reference, tapper, looped, random, tally);
                }
            }
            const char* taps = model == TapModel::Late ? "late 30 ± 35 ms" : "exact";
            for (int r = 0; r < kRules; ++r) {
                std::printf("| %s | %s | %.2f | %.1f %% | %.1f %% (%.1f %%) | %.1f %%, %.1f %% |\n",
                            taps, looped ? "to B" : "off", kShares[r],
                            percent(tally.countRight[r], tally.punchIns),
                            percent(tally.nearRight[r], tally.near[r]),
                            percent(tally.nearRightBefore[r], tally.near[r]),
                            percent(tally.tapsCountRight[r], tally.punchIns),
                            percent(tally.tapsAllRight[r], tally.punchIns));
            }
            std::printf("(%s, loop %s: %d punch-ins; notes outside the stretch kept %.1f %%)\n",
                        taps, looped ? "to B" : "off", tally.punchIns,
                        percent(tally.outsideKept, tally.outside));
        }
    }
    return 0;
}
