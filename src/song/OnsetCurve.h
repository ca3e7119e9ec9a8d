#pragma once

#include <cstddef>
#include <vector>

namespace kavrel {

// How strongly a note seems to start at each step through a song: one value per hop, the
// first at `firstMs` of song time at 100 % speed. Only the shape counts, not the scale.
struct OnsetCurve {
    double firstMs = 0;
    double hopMs = 0;
    std::vector<float> strength;

    double timeOf(double index) const { return firstMs + index * hopMs; }
};

}  // namespace kavrel
