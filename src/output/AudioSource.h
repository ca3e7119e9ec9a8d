#pragma once

#include <cstdint>

namespace kavrel {

// Sound the audio stream pulls on its audio thread, which must never wait: a source neither
// blocks, nor locks, nor allocates while it mixes. Frames are stereo and interleaved (left,
// right) at the stream's sample rate.
class AudioSource {
  public:
    virtual ~AudioSource() = default;

    // Adds `frames` frames of this source to what `out` already holds. The first of them is
    // frame `firstFrame` of the stream, counted from the stream's start as its clock counts.
    virtual void mixInto(float* out, int frames, std::int64_t firstFrame) = 0;
};

}  // namespace kavrel
