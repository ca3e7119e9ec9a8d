/*
 * Stands in for the MIDI module's output and passes calls on to it, making it only when a call
 * cannot do without it. Listing, opening and a first send go through system(), which makes the
 * output under the mutex and then publishes its pointer in made_. Later sends, reset() and close()
 * read that pointer without the lock. Changing the soundfont withdraws the pointer and drops the
 * output, and the next call that needs one makes it from the new path.
 */
#include "LazyMidiOutput.h"

#include <utility>

#include "BuiltInSynthesizer.h"
#include "SoundFont.h"

namespace kavrel {

LazyMidiOutput::LazyMidiOutput(MidiModule& module, std::string soundFontPath,
                               SoundOutput* soundOutput)
    : module_(module), soundFontPath_(std::move(soundFontPath)), soundOutput_(soundOutput) {}

LazyMidiOutput::~LazyMidiOutput() = default;

MidiOutput* LazyMidiOutput::system() {
    std::lock_guard lock(mutex_);
    if (!system_) {
        if (const MidiModule::Entries* entries = module_.load()) {
            system_.reset(entries->makeOutput(soundFontPath_.c_str(), soundOutput_));
            // Replays the choice kept in chosen_, whether it was made before the output existed or
            // on one since dropped for another soundfont.
            system_->choose(chosen_);
            // Published last, so a thread that reads the pointer without the lock finds an output
            // that already has its destination.
            made_.store(system_.get(), std::memory_order_release);
        }
    }
    return system_.get();
}

MidiOutput* LazyMidiOutput::made() {
    return made_.load(std::memory_order_acquire);
}

std::vector<std::string> LazyMidiOutput::destinations() {
    MidiOutput* output = system();
    return output ? output->destinations() : std::vector<std::string>();
}

void LazyMidiOutput::choose(std::string destination) {
    std::lock_guard lock(mutex_);
    if (system_) {
        system_->choose(destination);
    }
    chosen_ = std::move(destination);
}

std::string LazyMidiOutput::chosen() const {
    std::lock_guard lock(mutex_);
    return chosen_;
}

std::string LazyMidiOutput::presumedDefault() const {
    std::lock_guard lock(mutex_);
    return soundFontPath_.empty() ? std::string() : kBuiltInSynthesizerName;
}

std::vector<std::string> LazyMidiOutput::soundFonts() {
    return installedSoundFonts();
}

std::string LazyMidiOutput::soundFont() const {
    std::lock_guard lock(mutex_);
    return soundFontPath_;
}

void LazyMidiOutput::chooseSoundFont(const std::string& path) {
    std::unique_ptr<MidiOutput> replaced;
    {
        std::lock_guard lock(mutex_);
        // The same path again keeps the present output and whatever it has open.
        if (path == soundFontPath_) {
            return;
        }
        soundFontPath_ = path;
        made_.store(nullptr, std::memory_order_release);
        replaced = std::move(system_);
    }
    // Freed outside the lock: closing a synthesizer waits for its stream to let it go.
}

PortOpened LazyMidiOutput::open() {
    MidiOutput* output = system();
    return output ? output->open() : PortOpened{PortOpened::Result::Failed, module_.failure(), {}};
}

std::optional<OutputError> LazyMidiOutput::send(const ShortMessage& message) {
    MidiOutput* output = made();
    if (!output) {
        // Reached before the first making or after a soundfont change; this path takes the lock
        // and may load the module.
        output = system();
    }
    return output ? output->send(message) : std::optional(module_.failure());
}

void LazyMidiOutput::reset() {
    if (MidiOutput* output = made()) {
        output->reset();
    }
}

void LazyMidiOutput::close() {
    if (MidiOutput* output = made()) {
        output->close();  // nothing was opened before it was made: no reason to make it now
    }
}

void LazyMidiOutput::preparePlayerThread() {
    if (const MidiModule::Entries* entries = module_.load()) {
        entries->preparePlayerThread();
    }
}

}  // namespace kavrel
