/*
 * Resolves the MIDI module's three entry points in one load and hands them out as typed function
 * pointers. Failures are turned into an OutputError that names the first candidate file.
 */
#include "MidiModule.h"

#include <utility>

namespace kavrel {

// firstCandidate_ is declared before module_, so it is copied before the list is moved away.
MidiModule::MidiModule(std::vector<std::string> candidates)
    : firstCandidate_(candidates.empty() ? "" : candidates.front()),
      module_(std::move(candidates),
              {kMakeSystemMidiOutputSymbol, kPreparePlayerThreadSymbol, kMakeSoundOutputSymbol},
              "Kavrel's MIDI module") {}

std::vector<std::string> MidiModule::besideProgram() {
    return moduleCandidates(KAVREL_MIDI_MODULE_NAME, KAVREL_MIDI_MODULE_BUILT);
}

const MidiModule::Entries* MidiModule::load() {
    return module_.get([](const std::vector<void*>& entries) {
        // The indices follow the order of the symbols in the constructor; change both together.
        return new Entries{reinterpret_cast<MakeSystemMidiOutput>(entries[0]),
                           reinterpret_cast<PreparePlayerThread>(entries[1]),
                           reinterpret_cast<MakeSoundOutput>(entries[2])};
    });
}

OutputError MidiModule::failure() const {
    std::string why = module_.failure();
    // No text means no failure, which gives a default OutputError.
    if (why.empty()) {
        return {};
    }
    return {OutputError::Cause::Backends, firstCandidate_, std::move(why)};
}

bool MidiModule::isLoaded() const {
    return module_.isLoaded();
}

}  // namespace kavrel
