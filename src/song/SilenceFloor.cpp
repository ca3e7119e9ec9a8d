/*
 * Wraps one source of onset curves in another that zeroes the steps where the song is too quiet
 * around them. Each call gets the inner curve first, then judges each step by the peak the song's
 * waveform overview gives for its surroundings. The returned function owns the inner source but
 * holds the song by reference.
 */
#include "song/SilenceFloor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kavrel {
namespace {

constexpr double kBeforeMs = 10;
constexpr double kAfterMs = 40;

}  // namespace

CurveNearTap aboveSilence(CurveNearTap curveNear, const Song& song, double floorDb) {
    // Peaks are compared in 16-bit units: -60 dB gives about 32.8, so a peak of 32 is silenced and
    // 33 is kept.
    const double floor = Song::kSampleScale * std::pow(10.0, floorDb / 20);
    return [curveNear = std::move(curveNear), &song, floor](std::size_t tap, double fromMs,
                                                            double toMs) {
        OnsetCurve curve = curveNear ? curveNear(tap, fromMs, toMs) : OnsetCurve{};
        const WaveformOverview& overview = song.overview();
        const double framesPerMs = song.sampleRate() / 1000.0;
        const double frames = static_cast<double>(song.totalFrames());
        for (std::size_t k = 0; k < curve.strength.size(); ++k) {
            const double ms = curve.timeOf(static_cast<double>(k));
            // Clamped as doubles first: a curve far outside the song must not overflow.
            const double first = std::clamp((ms - kBeforeMs) * framesPerMs, 0.0, frames);
            const double last = std::clamp((ms + kAfterMs) * framesPerMs, 0.0, frames);
            // The + 1 keeps the range from being empty when both ends clamp to the same frame.
            const WaveformOverview::Peak peak = overview.range(
                static_cast<std::int64_t>(first), static_cast<std::int64_t>(last - first) + 1);
            if (std::max(std::abs(int{peak.low}), std::abs(int{peak.high})) < floor) {
                curve.strength[k] = 0;
            }
        }
        return curve;
    };
}

}  // namespace kavrel
