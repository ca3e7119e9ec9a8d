#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TfjsGraphModel.h"

#include "pitch/NoteModel.h"

namespace kavrel {

// Basic Pitch's note model as its npm package ships it (TensorFlow.js graph and weights), run
// here with Eigen.
class TfjsNoteModel : public NoteModel {
  public:
    // Reads the model in `folder`, checked against `pinned` when given; throws graph::GraphError
    // with a message for the user when it cannot.
    TfjsNoteModel(const std::string& folder, const std::optional<graph::FileDigests>& pinned);
    ~TfjsNoteModel() override;

    NoteModelRun run(std::span<const float> window) override;

  private:
    std::unique_ptr<graph::TfjsGraphModel> graph_;
};

}  // namespace kavrel
