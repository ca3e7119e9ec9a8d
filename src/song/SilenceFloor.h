#pragma once

#include "song/Song.h"
#include "song/TapSnapping.h"

namespace kavrel {

// The loudest a song may stay around a step of an onset curve and still start no note there:
// 60 dB under full scale, peak. Onset curves are relative to the sound around (aubio's
// spectral distances, the note model's input is normalised), so they read note starts into
// noise of a bit or two; a level floor beside the relative test leaves taps there alone.
inline constexpr double kSilenceFloorDb = -60;

// The curves `curveNear` gives, nothing at every step where `song`'s samples from 10 ms
// before it to 40 ms after (its attack) stay under `floorDb`. `song` must outlive them.
CurveNearTap aboveSilence(CurveNearTap curveNear, const Song& song,
                          double floorDb = kSilenceFloorDb);

}  // namespace kavrel
