#pragma once

namespace kavrel {

class PitchBackend;

// The entry point of the pitch module (libkavrel_pitch.so), which holds the note model's
// interpreter (Eigen) and the resampler (libsamplerate), so that the program loads them, and
// the model's weights, only when pitches are first asked for.
extern "C" {
// The backend reading the note model from `modelFolder`; the caller owns it.
using MakePitchBackend = PitchBackend* (*)(const char* modelFolder);
}

inline constexpr char kMakePitchBackendSymbol[] = "kavrelMakePitchBackend";

}  // namespace kavrel
