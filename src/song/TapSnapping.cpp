#include "song/TapSnapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace kavrel {
namespace {

struct Reach {
    double before = 0;
    double after = 0;
};

// How far tap `i` may move each way: a share of the gap to each neighbour, capped. Nothing
// when a neighbour is not on its own side (taps out of order, the same time twice, no time):
// moving then could make them meet.
std::optional<Reach> reachOf(const std::vector<double>& taps, std::size_t i,
                             const SnapOptions& options) {
    const double share = std::clamp(options.neighbourShare, 0.0, 0.45);
    const double cap = std::max(0.0, options.maxReachMs);
    const double before = i > 0 ? taps[i] - taps[i - 1] : cap / share;
    const double after = i + 1 < taps.size() ? taps[i + 1] - taps[i] : cap / share;
    if (!(before > 0) || !(after > 0) || !(share > 0)) {
        return std::nullopt;
    }
    return Reach{std::min(share * before, cap), std::min(share * after, cap)};
}

// The curve's values from index `first` through `last`, clipped to the curve.
struct Span {
    std::int64_t first = 0;
    std::int64_t last = -1;
};

Span indexesBetween(const OnsetCurve& curve, double fromMs, double toMs) {
    const auto size = static_cast<std::int64_t>(curve.strength.size());
    // Clamped as doubles first: a tap far outside the song must not overflow the cast.
    const auto index = [&](double position) {
        return static_cast<std::int64_t>(std::clamp(position, -1.0, static_cast<double>(size)));
    };
    const std::int64_t first = index(std::ceil((fromMs - curve.firstMs) / curve.hopMs));
    const std::int64_t last = index(std::floor((toMs - curve.firstMs) / curve.hopMs));
    return {std::max<std::int64_t>(first, 0), std::min(last, size - 1)};
}

float at(const OnsetCurve& curve, std::int64_t index) {
    return curve.strength[static_cast<std::size_t>(index)];
}

double meanAround(const OnsetCurve& curve, double ms, const SnapOptions& options) {
    const Span span = indexesBetween(curve, ms - options.contextMs, ms + options.contextMs);
    double sum = 0;
    for (std::int64_t k = span.first; k <= span.last; ++k) {
        sum += at(curve, k);
    }
    return span.last >= span.first ? sum / static_cast<double>(span.last - span.first + 1) : 0;
}

bool isPeak(const OnsetCurve& curve, std::int64_t k) {
    const auto size = static_cast<std::int64_t>(curve.strength.size());
    const float value = at(curve, k);
    return value > 0 && (k == 0 || value > at(curve, k - 1)) &&
           (k + 1 == size || value >= at(curve, k + 1));
}

// The peak's time between hops, from the parabola through it and its neighbours.
double peakTime(const OnsetCurve& curve, std::int64_t k) {
    const auto size = static_cast<std::int64_t>(curve.strength.size());
    if (k == 0 || k + 1 == size) {
        return curve.timeOf(static_cast<double>(k));
    }
    const double left = at(curve, k - 1);
    const double middle = at(curve, k);
    const double right = at(curve, k + 1);
    const double bend = left - 2 * middle + right;
    const double shift = bend < 0 ? std::clamp(0.5 * (left - right) / bend, -0.5, 0.5) : 0.0;
    return curve.timeOf(static_cast<double>(k) + shift);
}

std::optional<double> snapOne(double tap, Reach reach, const OnsetCurve& curve,
                              const SnapOptions& options) {
    const Span span = indexesBetween(curve, tap - reach.before, tap + reach.after);
    const double floor = options.minimumContrast * meanAround(curve, tap, options);
    std::optional<double> best;
    double bestScore = 0;
    for (std::int64_t k = span.first; k <= span.last; ++k) {
        if (!isPeak(curve, k) || at(curve, k) <= floor) {
            continue;
        }
        const double time = peakTime(curve, k);
        const double side = time < tap ? reach.before : reach.after;
        const double distance = side > 0 ? std::min(std::abs(time - tap) / side, 1.0) : 1.0;
        const double score = at(curve, k) * (1 - options.edgePenalty * distance * distance);
        if (score > bestScore) {
            bestScore = score;
            // Kept inside the reach, where no neighbour can be.
            best = std::clamp(time, tap - reach.before, tap + reach.after);
        }
    }
    return best;
}

}  // namespace

std::vector<double> snapTaps(const std::vector<double>& taps, const OnsetCurve& curve,
                             const SnapOptions& options) {
    std::vector<double> snapped = taps;
    if (curve.strength.empty() || !(curve.hopMs > 0) || !std::isfinite(curve.firstMs)) {
        return snapped;
    }
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (!std::isfinite(taps[i])) {
            continue;
        }
        const std::optional<Reach> reach = reachOf(taps, i, options);
        if (!reach) {
            continue;
        }
        if (const std::optional<double> onset = snapOne(taps[i], *reach, curve, options)) {
            snapped[i] = *onset;
        }
    }
    return snapped;
}

}  // namespace kavrel
