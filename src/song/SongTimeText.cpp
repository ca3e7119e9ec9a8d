#include "song/SongTimeText.h"

#include <cmath>
#include <cstdio>

namespace kavrel {

namespace {

// Times computed from frames land a hair under the tenth they mean (300 ms as 299.99999…).
constexpr double kTenthTolerance = 1e-6;
// Ten thousand hours: far beyond any song, and well inside what the printed integers hold.
constexpr double kMaxTenths = 36e7;

}  // namespace

std::string songTimeText(double ms) {
    const double tenths = std::floor(ms / 100.0 + kTenthTolerance);
    const auto whole = static_cast<long long>(tenths >= 0 ? std::fmin(tenths, kMaxTenths) : 0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", whole / 600, whole / 10 % 60, whole % 10);
    return text;
}

std::string songFrameTimeText(std::int64_t frame, int sampleRate) {
    if (sampleRate <= 0) {
        return songTimeText(0);
    }
    return songTimeText(static_cast<double>(frame) * 1000.0 / sampleRate);
}

}  // namespace kavrel
