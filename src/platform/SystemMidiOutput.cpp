/*
 * Presents the built-in synthesizer and the MIDI ports as one list of named destinations and sends
 * messages to whichever was opened. Choosing only stores a name; open acts on it, and opened_ then
 * steers send, reset and close to the synthesizer or the ports.
 */
#include "SystemMidiOutput.h"

#include <utility>

#include "BuiltInSynthesizer.h"

namespace kavrel {

const std::string SystemMidiOutput::kBuiltInSynthesizer = kBuiltInSynthesizerName;

// The synthesizer keeps to the shared sound output if given one, else to its own. ownSoundOutput_
// is declared before synth_, so it is made first and destroyed last.
SystemMidiOutput::SystemMidiOutput(std::string soundFontPath, SoundOutput* soundOutput)
    : ownSoundOutput_(soundOutput ? nullptr : makePulseSoundOutput()),
      synth_(std::move(soundFontPath), soundOutput ? *soundOutput : *ownSoundOutput_) {}

std::vector<std::string> SystemMidiOutput::destinations() {
    std::vector<std::string> result;
    // Without a soundfont path the synthesizer is not offered. When offered it comes first, ahead
    // of the ports.
    if (!synth_.soundFontPath().empty()) {
        result.push_back(kBuiltInSynthesizer);
    }
    for (std::string& name : ports_.names()) {
        result.push_back(std::move(name));
    }
    return result;
}

void SystemMidiOutput::choose(std::string destination) {
    std::lock_guard lock(choiceMutex_);
    chosen_ = std::move(destination);
}

std::string SystemMidiOutput::presumedDefault() const {
    return synth_.soundFontPath().empty() ? std::string() : kBuiltInSynthesizer;
}

std::string SystemMidiOutput::chosen() const {
    std::lock_guard lock(choiceMutex_);
    return chosen_;
}

PortOpened SystemMidiOutput::open() {
    // Closing first sets opened_ to None, so if opening fails below, send does nothing and reports
    // no error.
    close();
    std::vector<std::string> listed = destinations();
    // Must come before the list is moved into the result, as it picks from that list. The choice
    // is read as a copy under the lock, so a later choose takes effect at the next open.
    const std::string destination = pickDestination(listed, chosen());
    PortOpened opened{PortOpened::Result::Open, {}, std::move(listed)};
    if (destination.empty()) {
        opened.result = PortOpened::Result::NoDestination;
        return opened;
    }
    std::optional<OutputError> failure;
    if (destination == kBuiltInSynthesizer) {
        failure = synth_.startAudio();
        if (!failure) {
            opened_ = Opened::Synthesizer;
            opened.inSoundOutput = true;
        }
    } else {
        failure = ports_.open(destination);
        if (!failure) {
            opened_ = Opened::Port;
        }
    }
    if (failure) {
        opened.result = PortOpened::Result::Failed;
        opened.failure = std::move(*failure);
    }
    return opened;
}

std::optional<OutputError> SystemMidiOutput::send(const ShortMessage& message) {
    if (opened_ == Opened::Port) {
        return ports_.send(message);
    }
    if (opened_ == Opened::Synthesizer) {
        // FluidSynth refuses only what cannot matter here (e.g. a note off for a note whose
        // sound has already died away), so its answer is not reported.
        synth_.send(message);
    }
    return std::nullopt;
}

// Silences what sounds but leaves the destination open, unlike close.
void SystemMidiOutput::reset() {
    if (opened_ == Opened::Synthesizer) {
        synth_.silence();
    } else if (opened_ == Opened::Port) {
        ports_.silence();
    }
}

void SystemMidiOutput::close() {
    if (opened_ == Opened::Synthesizer) {
        synth_.stopAudio();
    } else if (opened_ == Opened::Port) {
        ports_.close();
    }
    // Makes a second close harmless: with None, neither branch runs.
    opened_ = Opened::None;
}

}  // namespace kavrel
