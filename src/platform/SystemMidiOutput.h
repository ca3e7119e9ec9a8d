#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FluidSynthEngine.h"
#include "SystemMidiPorts.h"
#include "output/MidiOutput.h"

namespace kavrel {

// The MIDI output of a Linux desktop: the built-in synthesizer (when a General MIDI soundfont
// is installed) and every ALSA or JACK port. The user's choice is opened; a chosen port that
// has gone falls back to the default, which is the built-in synthesizer when there is one and
// the first port otherwise.
class SystemMidiOutput : public MidiOutput {
  public:
    static const std::string kBuiltInSynthesizer;

    // `soundFontPath` empty: no built-in synthesizer.
    explicit SystemMidiOutput(std::string soundFontPath);

    // What the user can choose from, in the order shown.
    std::vector<std::string> destinations();
    // Empty for the default.
    void choose(std::string destination) { chosen_ = std::move(destination); }
    const std::string& chosen() const { return chosen_; }
    // What an open would use now.
    std::string effectiveDestination();

    int deviceCount() override;
    std::optional<OutputError> openDefault() override;
    std::optional<OutputError> send(const ShortMessage& message) override;
    void reset() override;
    void close() override;

    FluidSynthEngine& synthesizer() { return synth_; }

  private:
    enum class Opened { None, Synthesizer, Port };
    std::string pick(const std::vector<std::string>& available) const;

    FluidSynthEngine synth_;
    SystemMidiPorts ports_;
    std::string chosen_;
    Opened opened_ = Opened::None;
};

}  // namespace kavrel
