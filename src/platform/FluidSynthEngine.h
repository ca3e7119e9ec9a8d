#pragma once

#include <memory>
#include <optional>
#include <string>

#include "output/OutputError.h"
#include "output/ShortMessage.h"

namespace kavrel {

// The built-in General MIDI synthesizer. The synthesizer and its soundfont are made the first
// time they are needed and kept for the whole run; the audio output is started and stopped
// around each use. Messages may come from any thread.
class FluidSynthEngine {
  public:
    static constexpr double kSampleRate = 44100;

    explicit FluidSynthEngine(std::string soundFontPath);
    ~FluidSynthEngine();
    FluidSynthEngine(const FluidSynthEngine&) = delete;
    FluidSynthEngine& operator=(const FluidSynthEngine&) = delete;

    const std::string& soundFontPath() const { return soundFontPath_; }

    // Makes the synthesizer and loads the soundfont, once; nothing on success, otherwise what
    // failed with FluidSynth's text.
    std::optional<OutputError> load();
    // Plays through the system's sound server or card; likewise.
    std::optional<OutputError> startAudio();
    void stopAudio();

    void send(const ShortMessage& message);
    // Every note on every channel stops at once.
    void silence();
    // Renders `frames` stereo samples without an audio device (for files and tests).
    void render(float* left, float* right, int frames);

  private:
    struct Backend;
    std::string soundFontPath_;
    std::unique_ptr<Backend> backend_;
};

}  // namespace kavrel
