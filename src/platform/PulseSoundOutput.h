#pragma once

#include <memory>

#include "output/AudioStream.h"
#include "output/SoundOutput.h"

namespace kavrel {

// The program's sound output: the shared mixer played through PulseAudio at 48 kHz, where
// FluidSynth renders too, so that nothing is resampled. `makeStream` replaces the PulseAudio
// stream (for benches).
using MakeAudioStream = std::unique_ptr<AudioStream> (*)();
std::unique_ptr<SoundOutput> makePulseSoundOutput(MakeAudioStream makeStream = nullptr);

inline constexpr int kSoundOutputRate = 48000;

}  // namespace kavrel
