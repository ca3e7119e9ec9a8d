#pragma once

// What benchmarks of pitch suggestions count: the first guess right, the played pitch among the
// three, the first guess right but for its octave, and how many right and wrong first guesses
// are doubtful (under 0.4, shown orange); and how people tap.
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "pitch/PitchCandidates.h"

namespace kavrel::bench {

inline constexpr double kDoubtful = 0.4;

struct PitchTally {
    int notes = 0;
    int first = 0;
    int amongThree = 0;
    int octave = 0;
    int rightDoubtful = 0;
    int wrongDoubtful = 0;

    void add(const NoteCandidates& found, int played) {
        ++notes;
        const std::vector<int>& n = found.notes;
        const bool right = !n.empty() && n.front() == played;
        first += right ? 1 : 0;
        amongThree += std::find(n.begin(), n.end(), played) != n.end() ? 1 : 0;
        octave += !n.empty() && (n.front() - played) % 12 == 0 ? 1 : 0;
        const bool doubtful = found.confidence < kDoubtful;
        (right ? rightDoubtful : wrongDoubtful) += doubtful ? 1 : 0;
    }
    void add(const PitchTally& other) {
        notes += other.notes;
        first += other.first;
        amongThree += other.amongThree;
        octave += other.octave;
        rightDoubtful += other.rightDoubtful;
        wrongDoubtful += other.wrongDoubtful;
    }
    static double share(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }
    // "| first | among three | within an octave | orange of right | orange of wrong |"
    void print() const {
        std::printf("| %.1f %% | %.1f %% | %.1f %% | %.1f %% | %.1f %% (%d) |", share(first, notes),
                    share(amongThree, notes), share(octave, notes), share(rightDoubtful, first),
                    share(wrongDoubtful, notes - first), notes - first);
    }
};

// How a person taps along: late 30 ms on average with a spread of 35 ms (normal), or exactly on
// each note start. Taps never come closer than 20 ms to the one before.
enum class TapModel { Late, Exact };

inline const char* nameOf(TapModel model) {
    return model == TapModel::Late ? "late 30 ± 35 ms" : "exact";
}

inline std::vector<double> tapsOf(const std::vector<double>& starts, TapModel model,
                                  unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> late(30, 35);
    std::vector<double> taps;
    for (const double start : starts) {
        double tap = start + (model == TapModel::Late ? late(random) : 0.0);
        if (!taps.empty()) {
            tap = std::max(tap, taps.back() + 20);
        }
        taps.push_back(tap);
    }
    return taps;
}

}  // namespace kavrel::bench
