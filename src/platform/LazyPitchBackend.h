#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ModuleLoading.h"
#include "pitch/PitchBackend.h"

namespace kavrel {

// The pitch backend from the pitch module, which it loads when the note model or the resampler
// is first asked for, never before; a module that cannot be loaded gives no model, and why.
class LazyPitchBackend : public PitchBackend {
  public:
    // Tries the module files in `candidates` in order, and reads the note model from the first
    // of `modelFolders` that holds one.
    LazyPitchBackend(std::vector<std::string> candidates, std::vector<std::string> modelFolders);
    ~LazyPitchBackend() override;

    // The module and the model beside the program, then where the build made them.
    static std::unique_ptr<LazyPitchBackend> besideProgram();

    NoteModelLoad noteModel() override;
    std::shared_ptr<Resampler> resampler() override;

    bool isLoaded() const;

  private:
    PitchBackend* backend();

    const std::vector<std::string> modelFolders_;
    BackendFromModule<PitchBackend> module_;
};

}  // namespace kavrel
