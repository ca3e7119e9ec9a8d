#include "song/TapSnapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace kavrel {
namespace {

struct Reach {
    double before = 0;
    double after = 0;
};

// How far tap `i` may move each way: a share of the gap to each neighbour, capped each way. Nothing
// when a neighbour is not on its own side (taps out of order, the same time twice, no time):
// moving then could make them meet.
std::optional<Reach> reachOf(const std::vector<double>& taps, std::size_t i,
                             const SnapOptions& options) {
    // Shares adding up to one or more are scaled under it.
    const double sum = std::max(options.backShare, 0.0) + std::max(options.forwardShare, 0.0);
    const double scale = sum >= 0.95 ? 0.95 / sum : 1.0;
    const double backShare = std::max(options.backShare, 0.0) * scale;
    const double forwardShare = std::max(options.forwardShare, 0.0) * scale;
    const double back = std::max(0.0, options.reachBackMs);
    const double forward = std::max(0.0, options.reachForwardMs);
    const double before = i > 0 ? taps[i] - taps[i - 1] : std::numeric_limits<double>::infinity();
    const double after =
        i + 1 < taps.size() ? taps[i + 1] - taps[i] : std::numeric_limits<double>::infinity();
    if (!(before > 0) || !(after > 0)) {
        return std::nullopt;
    }
    const auto within = [](double share, double gap, double cap) {
        return share > 0 ? std::min(share * gap, cap) : 0.0;
    };
    return Reach{within(backShare, before, back), within(forwardShare, after, forward)};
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

// The top of an attack: above everything within `attackMs` before it, and no lower than
// anything as far after it. One note's attack may ripple; its smaller bumps are no onsets.
bool isPeak(const OnsetCurve& curve, std::int64_t k, const SnapOptions& options) {
    const float value = at(curve, k);
    if (!(value > 0)) {
        return false;
    }
    const double ms = curve.timeOf(static_cast<double>(k));
    const Span around = indexesBetween(curve, ms - options.attackMs, ms + options.attackMs);
    for (std::int64_t j = around.first; j <= around.last; ++j) {
        if (j < k ? at(curve, j) >= value : at(curve, j) > value) {
            return false;
        }
    }
    return true;
}

// The vertex of the parabola through peak `k` and its neighbours: the top between hops.
double topTime(const OnsetCurve& curve, std::int64_t k) {
    const auto last = static_cast<std::int64_t>(curve.strength.size()) - 1;
    if (k <= 0 || k >= last) {
        return curve.timeOf(static_cast<double>(k));
    }
    const double before = at(curve, k - 1);
    const double peak = at(curve, k);
    const double after = at(curve, k + 1);
    const double bend = before - 2 * peak + after;
    const double shift = bend < 0 ? std::clamp(0.5 * (before - after) / bend, -0.5, 0.5) : 0.0;
    return curve.timeOf(static_cast<double>(k) + shift);
}

// Where the curve last stops falling, going back from peak `k`.
std::int64_t troughBefore(const OnsetCurve& curve, std::int64_t k) {
    std::int64_t trough = k;
    while (trough > 0 && at(curve, trough - 1) < at(curve, trough)) {
        --trough;
    }
    return trough;
}

// `share` of the way up from the trough to the peak.
double levelUp(const OnsetCurve& curve, std::int64_t trough, std::int64_t k, double share) {
    return at(curve, trough) + std::max(share, 0.0) * (at(curve, k) - at(curve, trough));
}

// Where the curve climbs through `share` of the way from the trough before peak `k` to the
// peak, between hops.
double riseTime(const OnsetCurve& curve, std::int64_t k, double share) {
    if (share >= 1) {
        return topTime(curve, k);
    }
    const std::int64_t trough = troughBefore(curve, k);
    const double level = levelUp(curve, trough, k, share);
    for (std::int64_t j = k; j > trough; --j) {
        const double below = at(curve, j - 1);
        if (below < level) {
            const double fraction = (level - below) / (at(curve, j) - below);
            return curve.timeOf(static_cast<double>(j - 1) + fraction);
        }
    }
    return curve.timeOf(static_cast<double>(k));
}

// Where the curve falls after peak `k` back through `share` of the way up from the trough
// before it, or where it stops falling above that (a ripple, the next attack), between hops.
double fallTime(const OnsetCurve& curve, std::int64_t k, double share) {
    const double level = levelUp(curve, troughBefore(curve, k), k, share);
    const auto last = static_cast<std::int64_t>(curve.strength.size()) - 1;
    for (std::int64_t j = k; j < last; ++j) {
        const double next = at(curve, j + 1);
        if (next < level) {
            const double fraction = (at(curve, j) - level) / (at(curve, j) - next);
            return curve.timeOf(static_cast<double>(j) + fraction);
        }
        if (next > at(curve, j)) {
            return curve.timeOf(static_cast<double>(j));
        }
    }
    return curve.timeOf(static_cast<double>(last));
}

// Whether the attack topping at peak `k` rises from under half its top: a note's start does,
// from where its pitch was not starting; a swell or a ripple on a note already sounding (a
// piano's decay heard a second time, a flute's breath) starts from higher.
bool risesFromUnderHalf(const OnsetCurve& curve, std::int64_t k) {
    return at(curve, troughBefore(curve, k)) < 0.5F * at(curve, k);
}

// Where the onset of the attack topping at peak `k` is placed.
double placeOf(const OnsetCurve& curve, std::int64_t k, const SnapOptions& options) {
    if (options.middleOfAttack) {
        return 0.5 * (riseTime(curve, k, 0.5) + fallTime(curve, k, 0.5));
    }
    return riseTime(curve, k, options.riseShare);
}

std::optional<double> snapOne(double tap, Reach reach, const OnsetCurve& curve,
                              const SnapOptions& options) {
    // An attack's top comes after its rise, which is what has to lie within reach.
    const Span span =
        indexesBetween(curve, tap - reach.before, tap + reach.after + options.attackMs);
    const double floor = options.minimumContrast * meanAround(curve, tap, options);
    struct Onset {
        double time;
        float height;
        bool start;  // rises from under half its top
    };
    std::vector<Onset> onsets;
    for (std::int64_t k = span.first; k <= span.last; ++k) {
        if (at(curve, k) <= floor || !isPeak(curve, k, options)) {
            continue;
        }
        const double time = placeOf(curve, k, options);
        if (time >= tap - reach.before && time <= tap + reach.after) {
            onsets.push_back({time, at(curve, k), risesFromUnderHalf(curve, k)});
        }
    }
    // A swell after a higher start within reach is that note's body: a tap on it is late.
    const auto inBody = [&](const Onset& swell) {
        return !swell.start && std::any_of(onsets.begin(), onsets.end(), [&](const Onset& o) {
            return o.start && o.height > swell.height && o.time < swell.time;
        });
    };
    std::optional<double> best;
    std::optional<double> onOnset;
    double bestScore = 0;
    for (const Onset& onset : onsets) {
        if (std::abs(onset.time - tap) <= options.onOnsetMs && !inBody(onset) &&
            (!onOnset || std::abs(onset.time - tap) < std::abs(*onOnset - tap))) {
            onOnset = onset.time;
        }
        const double side = onset.time < tap ? reach.before : reach.after;
        const double distance = side > 0 ? std::abs(onset.time - tap) / side : 0.0;
        const double score = onset.height * (1 - options.edgePenalty * distance * distance);
        if (score > bestScore) {
            bestScore = score;
            best = onset.time;
        }
    }
    return onOnset ? onOnset : best;
}

bool usable(const OnsetCurve& curve) {
    return !curve.strength.empty() && curve.hopMs > 0 && std::isfinite(curve.firstMs);
}

// Each tap snapped to the curve `curveNear(i, fromMs, toMs)` gives for it, which has to cover
// at least what the tap reads: its reach, the attacks there and the context around it; where
// it has no clear onset, to `otherwise`'s, if any.
template <typename CurveNear>
std::vector<double> snapEach(const std::vector<double>& taps, const SnapOptions& options,
                             CurveNear&& curveNear, const CurveNearTap& otherwise = {}) {
    std::vector<double> snapped = taps;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        if (!std::isfinite(taps[i])) {
            continue;
        }
        const std::optional<Reach> reach = reachOf(taps, i, options);
        if (!reach) {
            continue;
        }
        const double fromMs =
            taps[i] - std::max(options.contextMs, reach->before + options.attackMs);
        const double toMs =
            taps[i] + std::max(options.contextMs, reach->after + 2 * options.attackMs);
        const OnsetCurve& curve = curveNear(i, fromMs, toMs);
        std::optional<double> onset =
            usable(curve) ? snapOne(taps[i], *reach, curve, options) : std::nullopt;
        if (!onset && otherwise) {
            const OnsetCurve other = otherwise(i, fromMs, toMs);
            onset = usable(other) ? snapOne(taps[i], *reach, other, options) : std::nullopt;
        }
        if (onset) {
            // A note that starts the song is heard from its first frame, whatever the
            // detector's delay puts its attack at.
            snapped[i] = std::max(*onset, std::min(taps[i], 0.0));
        }
    }
    return snapped;
}

}  // namespace

std::vector<double> snapTaps(const std::vector<double>& taps, const OnsetCurve& curve,
                             const SnapOptions& options) {
    return snapEach(taps, options,
                    [&](std::size_t, double, double) -> const OnsetCurve& { return curve; });
}

std::vector<double> snapTaps(const std::vector<double>& taps, const CurveNearTap& curveNear,
                             const SnapOptions& options, const CurveNearTap& otherwise) {
    OnsetCurve near;
    return snapEach(
        taps, options,
        [&](std::size_t i, double fromMs, double toMs) -> const OnsetCurve& {
            near = curveNear ? curveNear(i, fromMs, toMs) : OnsetCurve{};
            return near;
        },
        otherwise);
}

CurveNearTap stretchesOf(const OnsetCurve& curve) {
    return [&curve](std::size_t, double fromMs, double toMs) {
        const Span span = indexesBetween(curve, fromMs, toMs);
        OnsetCurve stretch{curve.timeOf(static_cast<double>(span.first)), curve.hopMs, {}};
        if (span.last >= span.first) {
            stretch.strength.assign(curve.strength.begin() + span.first,
                                    curve.strength.begin() + span.last + 1);
        }
        return stretch;
    };
}

}  // namespace kavrel
