#include "MidiModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace kavrel {

MidiModule::MidiModule(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

std::vector<std::string> MidiModule::besideProgram() {
    std::vector<std::string> result;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        result.push_back((program.parent_path() / KAVREL_MIDI_MODULE_NAME).string());
    }
    if (result.empty() || result.front() != KAVREL_MIDI_MODULE_BUILT) {
        result.emplace_back(KAVREL_MIDI_MODULE_BUILT);
    }
    return result;
}

const MidiModule::Entries* MidiModule::load() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        std::string errors;
        for (const std::string& path : candidates_) {
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                errors += (errors.empty() ? "" : "; ") + std::string(dlerror());
                continue;
            }
            Entries found{
                reinterpret_cast<MakeSystemMidiOutput>(dlsym(handle, kMakeSystemMidiOutputSymbol)),
                reinterpret_cast<PreparePlayerThread>(dlsym(handle, kPreparePlayerThreadSymbol))};
            if (found.makeOutput && found.preparePlayerThread) {
                entries_ = found;  // the handle stays open for the rest of the process
                return &entries_;
            }
            errors += (errors.empty() ? "" : "; ") + path + ": not Kavrel's MIDI module";
            dlclose(handle);
        }
        failure_ = {OutputError::Cause::Backends, candidates_.empty() ? "" : candidates_.front(),
                    errors};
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
