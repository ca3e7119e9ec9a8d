#pragma once

#include <memory>
#include <string>

namespace kavrel {

class NoteModel;
class Resampler;

// The note model with its weights read, or why they could not be.
struct NoteModelLoad {
    std::shared_ptr<NoteModel> model;
    std::string error;
};

// What the pitch module gives: the note model, whose weights are read on the first ask, and the
// resampler that brings a song to the model's rate.
class PitchBackend {
  public:
    virtual ~PitchBackend() = default;

    virtual NoteModelLoad noteModel() = 0;
    virtual std::shared_ptr<Resampler> resampler() = 0;
};

}  // namespace kavrel
