#include "LazyPitchBackend.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "ModuleLoading.h"
#include "PitchModuleEntry.h"

namespace kavrel {

namespace {

std::string firstModelFolder(const std::vector<std::string>& folders) {
    std::error_code error;
    for (const std::string& folder : folders) {
        if (std::filesystem::exists(std::filesystem::path(folder) / "model.json", error)) {
            return folder;
        }
    }
    return folders.empty() ? std::string() : folders.front();
}

}  // namespace

LazyPitchBackend::LazyPitchBackend(std::vector<std::string> candidates,
                                   std::vector<std::string> modelFolders)
    : candidates_(std::move(candidates)), modelFolders_(std::move(modelFolders)) {}

LazyPitchBackend::~LazyPitchBackend() = default;

std::unique_ptr<LazyPitchBackend> LazyPitchBackend::besideProgram() {
    return std::make_unique<LazyPitchBackend>(
        moduleCandidates(KAVREL_PITCH_MODULE_NAME, KAVREL_PITCH_MODULE_BUILT),
        moduleCandidates(KAVREL_PITCH_MODEL_NAME, KAVREL_PITCH_MODEL_BUILT));
}

PitchBackend* LazyPitchBackend::backend() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        const LoadedModule module =
            loadModule(candidates_, {kMakePitchBackendSymbol}, "Kavrel's pitch module");
        if (module.loaded()) {
            const std::string folder = firstModelFolder(modelFolders_);
            backend_.reset(reinterpret_cast<MakePitchBackend>(module.symbols[0])(folder.c_str()));
        } else {
            failure_ = module.errors;
        }
    }
    return backend_.get();
}

NoteModelLoad LazyPitchBackend::noteModel() {
    if (PitchBackend* loaded = backend()) {
        return loaded->noteModel();
    }
    std::lock_guard lock(mutex_);
    return {nullptr, failure_};
}

std::shared_ptr<Resampler> LazyPitchBackend::resampler() {
    PitchBackend* loaded = backend();
    return loaded ? loaded->resampler() : nullptr;
}

bool LazyPitchBackend::isLoaded() const {
    std::lock_guard lock(mutex_);
    return backend_ != nullptr;
}

}  // namespace kavrel
