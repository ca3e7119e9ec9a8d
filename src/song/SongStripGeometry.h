#pragma once

#include <cstdint>

namespace kavrel {

// Where a song frame lies across a strip of `width` pixels showing the whole song, and back.
// The one mapping the strip paints with and takes clicks with, so that a click on the drawn
// position line seeks to where the line is.

// The first frame shown at pixel column `x` (column x shows frames up to the next column's
// first): 0 at or left of the left edge, `totalFrames` at or right of the right edge.
std::int64_t songFrameAtX(int x, int width, std::int64_t totalFrames);

// The column showing `frame`, within [0, width - 1]; 0 for an empty song or strip.
int xOfSongFrame(std::int64_t frame, int width, std::int64_t totalFrames);

// The strip's pixels per sample unit, so that the loudest sample decoded (`loudest`, of
// `fullScale`) reaches `halfHeight`: a quiet recording is drawn as tall as a loud one. The gain
// stops at kMaxWaveformGain, so that silence and a noise floor stay a flat line.
inline constexpr double kMaxWaveformGain = 100.0;  // 40 dB
double waveformPixelsPerSample(int loudest, double fullScale, int halfHeight);

}  // namespace kavrel
