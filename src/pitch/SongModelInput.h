#pragma once

#include <vector>

namespace kavrel {

class Resampler;
class Song;

// The mean of the two channels of the frames of `song` decoded so far.
std::vector<float> monoMix(const Song& song);

// What the note model hears of `song`: its mono mix at the model's rate; nothing when the
// resampler fails.
std::vector<float> modelInputOf(const Song& song, Resampler& resampler);

}  // namespace kavrel
