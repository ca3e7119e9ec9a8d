#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FluidSynthEngine.h"
#include "SystemMidiPorts.h"
#include "output/MidiOutput.h"

namespace kavrel {

// The MIDI output of a Linux desktop: the built-in synthesizer (when a General MIDI soundfont
// is installed) and every ALSA or JACK port. The user's choice is opened; a chosen port that
// has gone falls back to the default, which is the built-in synthesizer when there is one and
// the first port otherwise. The window thread lists and chooses while the opener's thread
// opens: the choice is locked.
class SystemMidiOutput : public MidiOutput {
  public:
    static const std::string kBuiltInSynthesizer;

    // `soundFontPath` empty: no built-in synthesizer. It plays through `soundOutput`, shared
    // with the song, which must outlive it; null: a sound output of its own.
    explicit SystemMidiOutput(std::string soundFontPath, SoundOutput* soundOutput = nullptr);

    std::vector<std::string> destinations() override;
    void choose(std::string destination) override;
    std::string chosen() const override;
    std::string presumedDefault() const override;

    PortOpened open() override;
    std::optional<OutputError> send(const ShortMessage& message) override;
    void reset() override;
    void close() override;

    FluidSynthEngine& synthesizer() { return synth_; }

  private:
    enum class Opened { None, Synthesizer, Port };

    std::unique_ptr<SoundOutput> ownSoundOutput_;  // when none is shared with it
    FluidSynthEngine synth_;
    SystemMidiPorts ports_;
    mutable std::mutex choiceMutex_;
    std::string chosen_;
    Opened opened_ = Opened::None;
};

}  // namespace kavrel
