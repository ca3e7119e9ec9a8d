#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PulseSoundOutput.h"
#include "output/AudioStream.h"
#include "output/OutputError.h"
#include "output/ShortMessage.h"
#include "output/SoundOutput.h"

namespace kavrel {

// The built-in General MIDI synthesizer. The synthesizer and its soundfont are made the first
// time they are needed and kept for the whole run; the audio output is started and stopped
// around each use. Messages may come from any thread.
// It plays as a source of the sound output it shares with the song, rendered in the stream's
// blocks with each message at its own frame; where no sound server answers, through
// FluidSynth's own driver on the card, with each message at the start of the driver's next
// period.
class FluidSynthEngine {
  public:
    static constexpr double kSampleRate = kSoundOutputRate;

    // FluidSynth's own audio driver: the first of `drivers` that opens, with `periods`
    // buffers of `periodFrames` frames.
    struct OwnDriver {
        std::vector<std::string> drivers;
        int periods = 0;
        int periodFrames = 0;
    };
    // The card directly with a short buffer, JACK only when its server already runs.
    static OwnDriver fallbackDriver();

    // Plays through a sound output of its own over `makeStream`'s stream (PulseAudio's by
    // default).
    using MakeStream = MakeAudioStream;
    explicit FluidSynthEngine(std::string soundFontPath, MakeStream makeStream = nullptr);
    // Plays through `output`, shared with others, which must outlive the engine.
    FluidSynthEngine(std::string soundFontPath, SoundOutput& output);
    ~FluidSynthEngine();
    FluidSynthEngine(const FluidSynthEngine&) = delete;
    FluidSynthEngine& operator=(const FluidSynthEngine&) = delete;

    const std::string& soundFontPath() const { return soundFontPath_; }

    // Makes the synthesizer and loads the soundfont, once; nothing on success, otherwise what
    // failed with FluidSynth's text.
    std::optional<OutputError> load();
    // Plays through the sound output, or FluidSynth's own driver on the card where no sound
    // server answers; likewise, with both failures' texts.
    std::optional<OutputError> startAudio();
    // Plays through FluidSynth's own driver only (the fallback, and the way it played before).
    std::optional<OutputError> startOwnDriver(const OwnDriver& driver);
    void stopAudio();
    // The stream played through; null while stopped or on FluidSynth's own driver.
    const AudioStream* stream() const;
    // Messages that reached the stream after their frame had been rendered, over the run.
    std::int64_t lateMessages() const;

    void send(const ShortMessage& message);
    // Every note on every channel stops at once.
    void silence();
    // Renders `frames` stereo samples without an audio device (for files and tests), never
    // while the audio plays.
    void render(float* left, float* right, int frames);

  private:
    struct Backend;
    std::string soundFontPath_;
    std::unique_ptr<SoundOutput> ownOutput_;  // when none is shared with it
    SoundOutput& output_;
    std::unique_ptr<Backend> backend_;
};

}  // namespace kavrel
