#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "MidiModule.h"
#include "output/SoundOutput.h"

namespace kavrel {

// The program's sound output, made from the MIDI module (where libpulse is) at the first
// source added, or in the background once asked to prepare, so that the program starts without
// the sound server's library. When the module does not load, adding fails saying so.
class LazySoundOutput : public SoundOutput {
  public:
    explicit LazySoundOutput(MidiModule& module);
    ~LazySoundOutput() override;
    LazySoundOutput(const LazySoundOutput&) = delete;
    LazySoundOutput& operator=(const LazySoundOutput&) = delete;

    std::optional<OutputError> add(AudioSource& source, float volume = 1.0F) override;
    void prepare() override;
    void remove(AudioSource& source) override;
    void setVolume(AudioSource& source, float volume) override;
    int sampleRate() const override;
    const AudioStream* stream() const override;

  private:
    // Null until made; a source can only be in once it was.
    SoundOutput* made() const { return made_.load(std::memory_order_acquire); }
    // Loads the module and makes the output once; what failed otherwise.
    std::optional<OutputError> make();

    MidiModule& module_;
    std::mutex makeMutex_;
    std::unique_ptr<SoundOutput> output_;
    std::atomic<SoundOutput*> made_{nullptr};
    std::thread preparing_;  // joined by the destructor
};

}  // namespace kavrel
