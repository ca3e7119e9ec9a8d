// How many note lengths the analysis gets right from human-like tapping, under each rule.
// A tapper taps the beat on the Tempo page (17 taps, through the window's tempo code), then
// every note start of a tune and once after its last note. Every tap lands early or late by
// a uniformly drawn whole number of ms up to the jitter. The lengths quantise() gives are
// compared with the tune's, without any correction. The random numbers come from a fixed
// seed, so every run prints the same table.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "KnownTunes.h"
#include "analysis/Quantisation.h"
#include "capture/Tapping.h"
#include "form/Workspace.h"
#include "model/DecimalText.h"

namespace {

using namespace kavrel;

constexpr int kTappings = 1000;
constexpr int kTempoTaps = 17;
constexpr uint32_t kSongStart = 100000;  // tick count of the first beat

const int kJitters[] = {15, 25, 40};

// SplitMix64: the same numbers on every platform and standard library.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // A whole number from -bound to bound.
    int32_t offset(int32_t bound) {
        const uint64_t span = 2 * static_cast<uint64_t>(bound) + 1;
        return static_cast<int32_t>(next() % span) - bound;
    }

  private:
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_;
};

class NoDialogs : public UserDialogs {
  public:
    void showMessage(const std::string&) override {}
    bool askYesNo(const std::string&, Default) override { return false; }
    void showError(const std::string&) override {}
    std::optional<std::string> chooseFileToOpen(const std::string&) override { return {}; }
};

// The quarter note the Tempo page shows after the tapper tapped along with the beat.
int32_t tappedQuarterNote(double quarterMs, int32_t jitter, Random& random) {
    NoDialogs dialogs;
    Workspace ws(dialogs);
    for (int beat = 0; beat < kTempoTaps; ++beat) {
        const double at = kSongStart + beat * quarterMs;
        ctrlTap(ws, Tap{static_cast<uint32_t>(std::lround(at) + random.offset(jitter))});
    }
    return toInt(ws.work.settings.quarterNoteMs);
}

// Tap intervals of one tapping of the tune: a tap at every note start and one at its end.
std::vector<uint32_t> tappedIntervals(const Tune& tune, int32_t jitter, Random& random) {
    const double sixteenthMs = 15000.0 / tune.bpm;
    std::vector<uint32_t> taps;
    uint32_t step = 0;
    for (std::size_t note = 0; note <= tune.lengths.size(); ++note) {
        const double at = kSongStart + step * sixteenthMs;
        taps.push_back(static_cast<uint32_t>(std::lround(at) + random.offset(jitter)));
        if (note < tune.lengths.size()) {
            step += tune.lengths[note];
        }
    }
    std::vector<uint32_t> intervals;
    for (std::size_t i = 1; i < taps.size(); ++i) {
        intervals.push_back(taps[i] - taps[i - 1]);
    }
    return intervals;
}

enum Rule { kShortestDefault, kShortestRight, kTempo, kRuleCount };
const char* const kRuleNames[kRuleCount] = {"解析, minimum note １６分音符",
                                            "解析, the tune's minimum note", "テンポで解析"};

struct Tally {
    long notes = 0, notesRight = 0, tunes = 0, tunesRight = 0;
    void add(const Tally& other) {
        notes += other.notes;
        notesRight += other.notesRight;
        tunes += other.tunes;
        tunesRight += other.tunesRight;
    }
    std::string text() const {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%6.2f %% (%6.2f %%)", 100.0 * notesRight / notes,
                      100.0 * tunesRight / tunes);
        return buffer;
    }
};

void count(Tally& tally, const Quantisation& result, const std::vector<uint32_t>& lengths) {
    long right = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i < result.notes.size() && result.notes[i].sixteenths == lengths[i]) {
            ++right;
        }
    }
    tally.notes += static_cast<long>(lengths.size());
    tally.notesRight += right;
    tally.tunes += 1;
    tally.tunesRight += right == static_cast<long>(lengths.size()) ? 1 : 0;
}

using Tallies = std::vector<Tally>;  // one per rule

Tallies tapTune(const Tune& tune, int32_t jitter, uint64_t seed) {
    Random random(seed);
    Tallies tallies(kRuleCount);
    for (int tapping = 0; tapping < kTappings; ++tapping) {
        const int32_t quarter = tappedQuarterNote(60000.0 / tune.bpm, jitter, random);
        const std::vector<uint32_t> intervals = tappedIntervals(tune, jitter, random);
        count(tallies[kShortestDefault],
              quantise(intervals, {UnitRule::Shortest, quarter, NoteValue::Sixteenth}),
              tune.lengths);
        count(tallies[kShortestRight],
              quantise(intervals, {UnitRule::Shortest, quarter, noteValueAt(tune.minimumNote)}),
              tune.lengths);
        count(tallies[kTempo], quantise(intervals, {UnitRule::Tempo, quarter}), tune.lengths);
    }
    return tallies;
}

void printHeader(const char* first) {
    std::printf("| %s |", first);
    for (const char* rule : kRuleNames) {
        std::printf(" %s |", rule);
    }
    std::printf("\n|---|");
    for (int r = 0; r < kRuleCount; ++r) {
        std::printf("---|");
    }
    std::printf("\n");
}

void printRow(const std::string& first, const Tallies& tallies) {
    std::printf("| %s |", first.c_str());
    for (const Tally& tally : tallies) {
        std::printf(" %s |", tally.text().c_str());
    }
    std::printf("\n");
}

}  // namespace

int main() {
    std::printf(
        "Lengths right without correction (whole tune right), %d tappings of each of %zu tunes "
        "per jitter\n\n",
        kTappings, kTunes.size());
    std::vector<std::vector<Tallies>> byJitter;
    for (int jitter : kJitters) {
        std::vector<Tallies> byTune;
        for (std::size_t t = 0; t < kTunes.size(); ++t) {
            const uint64_t seed = 0x6b6176726c00ull + static_cast<uint64_t>(jitter) * 100 + t;
            byTune.push_back(tapTune(kTunes[t], jitter, seed));
        }
        byJitter.push_back(byTune);
    }

    printHeader("jitter");
    for (std::size_t j = 0; j < byJitter.size(); ++j) {
        Tallies all(kRuleCount);
        for (const Tallies& tune : byJitter[j]) {
            for (int r = 0; r < kRuleCount; ++r) {
                all[static_cast<std::size_t>(r)].add(tune[static_cast<std::size_t>(r)]);
            }
        }
        printRow("±" + std::to_string(kJitters[j]) + " ms", all);
    }

    for (std::size_t j = 0; j < byJitter.size(); ++j) {
        std::printf("\n");
        printHeader(("±" + std::to_string(kJitters[j]) + " ms").c_str());
        for (std::size_t t = 0; t < kTunes.size(); ++t) {
            printRow(kTunes[t].name, byJitter[j][t]);
        }
    }
    return 0;
}
