#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiModule.h"
#include "output/MidiOutput.h"

namespace kavrel {

// The system's MIDI output, made from the MIDI module on the first call that needs the
// system: listing, opening. Until then it keeps the choice itself and presumes the default
// from the installed soundfont, so the program starts without the module's libraries. When
// the module does not load, nothing is offered and opening fails saying so.
class LazyMidiOutput : public MidiOutput {
  public:
    // `soundFontPath` empty: no built-in synthesizer, which otherwise plays through
    // `soundOutput` (null: one of its own).
    LazyMidiOutput(MidiModule& module, std::string soundFontPath,
                   SoundOutput* soundOutput = nullptr);
    ~LazyMidiOutput() override;

    std::vector<std::string> destinations() override;
    void choose(std::string destination) override;
    std::string chosen() const override;
    std::string presumedDefault() const override;

    PortOpened open() override;
    std::optional<OutputError> send(const ShortMessage& message) override;
    void reset() override;
    void close() override;

    std::vector<std::string> soundFonts() override;
    std::string soundFont() const override;
    // A synthesizer that has loaded another soundfont goes with the system's output, which is
    // made again at the next call that needs it.
    void chooseSoundFont(const std::string& path) override;

    // Runs first on each player thread; a player only runs once the output is open.
    void preparePlayerThread();

  private:
    // The module's output, made on the first call; null when the module does not load.
    MidiOutput* system();
    // The module's output if it was made already.
    MidiOutput* made();

    MidiModule& module_;
    std::string soundFontPath_;  // under mutex_
    SoundOutput* const soundOutput_;
    mutable std::mutex mutex_;
    std::string chosen_;
    std::unique_ptr<MidiOutput> system_;
    // system_ once made, read without the lock: the player thread sends through it.
    std::atomic<MidiOutput*> made_{nullptr};
};

}  // namespace kavrel
