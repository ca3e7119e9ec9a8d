#pragma once

#include <memory>
#include <string>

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

    // Makes the synthesizer and loads the soundfont, once; false with the reason in `error`.
    bool load(std::string& error);
    // Plays through the system's sound server or card; false with the reason in `error`.
    bool startAudio(std::string& error);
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
