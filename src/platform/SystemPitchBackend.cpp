/*
 * Builds the note model on the first request and hands out that same shared instance, or that same
 * error text, from then on. Resamplers are instead made anew for each call.
 */
#include "SystemPitchBackend.h"

#include <exception>
#include <new>
#include <utility>

#include "PitchModelDigests.h"
#include "SampleRateResampler.h"
#include "TfjsNoteModel.h"
#include "model/TextExcerpt.h"

namespace kavrel {

SystemPitchBackend::SystemPitchBackend(std::string modelFolder)
    : modelFolder_(std::move(modelFolder)) {}

NoteModelLoad SystemPitchBackend::noteModel() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
        // Set before the attempt, so that a failed load is not tried again: later calls return the
        // stored error.
        tried_ = true;
        try {
            load_.model = std::make_shared<TfjsNoteModel>(modelFolder_, kPitchModelDigests);
        } catch (const graph::GraphError& e) {  // says what is wrong with which file
            load_.error = e.what();
        } catch (const std::bad_alloc&) {
            load_.error = "音高のモデルを読み込むメモリーが足りません";
        } catch (const std::exception& e) {
            load_.error = "音高のモデルを読み込めません（" + excerpt(e.what()) + "）";
        }
    }
    return load_;
}

std::shared_ptr<Resampler> SystemPitchBackend::resampler() {
    return std::make_shared<SampleRateResampler>();
}

}  // namespace kavrel
