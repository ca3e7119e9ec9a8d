#pragma once

#include <cstdint>
#include <vector>

namespace kavrel {

// Tunes whose note lengths are known, for judging the lengths the analysis gets from tapping.
struct Tune {
    const char* name;
    double bpm;
    std::vector<uint32_t> lengths;  // sixteenths
    int minimumNote;                // the item that names its shortest note
};

inline const std::vector<Tune> kTunes = {
    {"eighths, quarters, halves (100 bpm)",
     100,
     {2, 2, 4, 2, 2, 4, 8, 2, 2, 2, 2, 4, 4, 8, 4, 2,
      2, 4, 4, 8, 2, 2, 4, 2, 2, 4, 4, 4, 8, 2, 2, 8},
     1},
    {"sixteenths, dotted notes (120 bpm)",
     120,
     {3, 1, 2, 2, 3, 1, 4, 1, 1, 2, 4, 6, 2, 1, 1, 1,
      1, 4, 3, 1, 2, 2, 8, 2, 1, 1, 4, 6, 2, 8, 2, 2},
     0},
    {"waltz in 3/4 (84 bpm)",
     84,
     {4, 8, 4, 4, 4, 12, 2, 2, 4, 4, 8, 4, 4, 4, 4, 6, 2, 4, 12, 4, 4, 4, 12, 12},
     1},
    {"running eighths (140 bpm)",
     140,
     {2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 4, 4, 2, 2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 8},
     1},
};

}  // namespace kavrel
