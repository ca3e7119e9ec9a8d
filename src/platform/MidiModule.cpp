#include "MidiModule.h"

#include <utility>

#include "ModuleLoading.h"

namespace kavrel {

MidiModule::MidiModule(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

std::vector<std::string> MidiModule::besideProgram() {
    return moduleCandidates(KAVREL_MIDI_MODULE_NAME, KAVREL_MIDI_MODULE_BUILT);
}

const MidiModule::Entries* MidiModule::load() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        const LoadedModule module = loadModule(
            candidates_,
            {kMakeSystemMidiOutputSymbol, kPreparePlayerThreadSymbol, kMakeSoundOutputSymbol},
            "Kavrel's MIDI module");
        if (module.loaded()) {
            entries_ = {reinterpret_cast<MakeSystemMidiOutput>(module.symbols[0]),
                        reinterpret_cast<PreparePlayerThread>(module.symbols[1]),
                        reinterpret_cast<MakeSoundOutput>(module.symbols[2])};
            return &entries_;
        }
        failure_ = {OutputError::Cause::Backends, candidates_.empty() ? "" : candidates_.front(),
                    module.errors};
    }
    return entries_.makeOutput ? &entries_ : nullptr;
}

OutputError MidiModule::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool MidiModule::isLoaded() const {
    std::lock_guard lock(mutex_);
    return entries_.makeOutput != nullptr;
}

}  // namespace kavrel
