/*
 * Puts off loading the pitch module until noteModel() or resampler() asks for something. Both go
 * through backend(), which picks the model folder and hands it to the module's factory function.
 * When loading fails, noteModel() returns no model with the reason, while resampler() returns just
 * null.
 */
#include "LazyPitchBackend.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "PitchModuleEntry.h"

namespace kavrel {

namespace {

std::string firstModelFolder(const std::vector<std::string>& folders) {
    std::error_code error;
    for (const std::string& folder : folders) {
        // With the error code, a folder that cannot be examined counts as having no model instead
        // of throwing.
        if (std::filesystem::exists(std::filesystem::path(folder) / "model.json", error)) {
            return folder;
        }
    }
    // Without a model.json anywhere the first folder is still passed on; the path is empty only
    // for an empty list.
    return folders.empty() ? std::string() : folders.front();
}

}  // namespace

LazyPitchBackend::LazyPitchBackend(std::vector<std::string> candidates,
                                   std::vector<std::string> modelFolders)
    : modelFolders_(std::move(modelFolders)),
      module_(std::move(candidates), {kMakePitchBackendSymbol}, "Kavrel's pitch module") {}

LazyPitchBackend::~LazyPitchBackend() = default;

std::unique_ptr<LazyPitchBackend> LazyPitchBackend::besideProgram() {
    return std::make_unique<LazyPitchBackend>(
        moduleCandidates(KAVREL_PITCH_MODULE_NAME, KAVREL_PITCH_MODULE_BUILT),
        moduleCandidates(KAVREL_PITCH_MODEL_NAME, KAVREL_PITCH_MODEL_BUILT));
}

PitchBackend* LazyPitchBackend::backend() {
    return module_.get([this](const std::vector<void*>& entries) {
        // The folders are searched when the module is loaded, not at construction.
        const std::string folder = firstModelFolder(modelFolders_);
        return reinterpret_cast<MakePitchBackend>(entries[0])(folder.c_str());
    });
}

NoteModelLoad LazyPitchBackend::noteModel() {
    if (PitchBackend* loaded = backend()) {
        return loaded->noteModel();
    }
    return {nullptr, module_.failure()};
}

std::shared_ptr<Resampler> LazyPitchBackend::resampler() {
    PitchBackend* loaded = backend();
    return loaded ? loaded->resampler() : nullptr;
}

bool LazyPitchBackend::isLoaded() const {
    return module_.isLoaded();
}

}  // namespace kavrel
