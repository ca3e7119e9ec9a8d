#include "song/SongStripGeometry.h"

#include <algorithm>

namespace kavrel {

// Integer arithmetic: a pixel times a song's frames stays far inside 64 bits (10^4 · 10^10).
std::int64_t songFrameAtX(int x, int width, std::int64_t totalFrames) {
    if (width <= 0 || totalFrames <= 0) {
        return 0;
    }
    const std::int64_t column = std::clamp(x, 0, width);
    // Rounded up, so that the frame found maps back to this very column.
    return (column * totalFrames + width - 1) / width;
}

int xOfSongFrame(std::int64_t frame, int width, std::int64_t totalFrames) {
    if (width <= 0 || totalFrames <= 0) {
        return 0;
    }
    const std::int64_t shown = std::clamp<std::int64_t>(frame, 0, totalFrames);
    return static_cast<int>(std::min<std::int64_t>(shown * width / totalFrames, width - 1));
}

double waveformPixelsPerSample(int loudest, double fullScale, int halfHeight) {
    if (halfHeight <= 0 || fullScale <= 0) {
        return 0;
    }
    const double gain = loudest > 0 ? std::min(kMaxWaveformGain, fullScale / loudest) : 1.0;
    return gain * halfHeight / fullScale;
}

}  // namespace kavrel
