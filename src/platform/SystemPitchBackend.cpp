#include "SystemPitchBackend.h"

#include <exception>
#include <utility>

#include "SampleRateResampler.h"
#include "TfjsNoteModel.h"

namespace kavrel {

SystemPitchBackend::SystemPitchBackend(std::string modelFolder)
    : modelFolder_(std::move(modelFolder)) {}

NoteModelLoad SystemPitchBackend::noteModel() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        tried_ = true;
        try {
            load_.model = std::make_shared<TfjsNoteModel>(modelFolder_);
        } catch (const std::exception& e) {  // malformed, or too large for memory
            load_.error = e.what();
        }
    }
    return load_;
}

std::shared_ptr<Resampler> SystemPitchBackend::resampler() {
    return std::make_shared<SampleRateResampler>();
}

}  // namespace kavrel
