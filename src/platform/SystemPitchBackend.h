#pragma once

#include <mutex>
#include <string>

#include "pitch/PitchBackend.h"

namespace kavrel {

// The note model read from `modelFolder` on the first ask and kept, and libsamplerate.
class SystemPitchBackend : public PitchBackend {
  public:
    explicit SystemPitchBackend(std::string modelFolder);

    NoteModelLoad noteModel() override;
    std::shared_ptr<Resampler> resampler() override;

  private:
    const std::string modelFolder_;
    std::mutex mutex_;
    bool tried_ = false;
    NoteModelLoad load_;
};

}  // namespace kavrel
