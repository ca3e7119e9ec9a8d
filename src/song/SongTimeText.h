#pragma once

#include <cstdint>
#include <string>

namespace kavrel {

// "m:ss.s" for a song time in ms, truncated to the tenth: a position shows the tenth it has
// reached, never one still to come, so 59.96 s reads "0:59.9" and a minute starts at "1:00.0".
// Minutes grow past 59; negative or not-a-number times read "0:00.0".
std::string songTimeText(double ms);

// The same for a frame of a song at `sampleRate` frames a second.
std::string songFrameTimeText(std::int64_t frame, int sampleRate);

}  // namespace kavrel
