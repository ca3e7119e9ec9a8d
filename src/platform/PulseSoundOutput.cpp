/*
 * Builds the shared mixer over a stream factory, the PulseAudio one when the caller passes null;
 * mixer and default stream take the same rate constant.
 */
#include "PulseSoundOutput.h"

#include "PulseAudioStream.h"
#include "output/SharedSoundOutput.h"

namespace kavrel {

namespace {

std::unique_ptr<AudioStream> makePulseAudioStream() {
    return std::make_unique<PulseAudioStream>(kSoundOutputRate);
}

}  // namespace

std::unique_ptr<SoundOutput> makePulseSoundOutput(MakeAudioStream makeStream) {
    return std::make_unique<SharedSoundOutput>(kSoundOutputRate,
                                               makeStream ? makeStream : &makePulseAudioStream);
}

}  // namespace kavrel
