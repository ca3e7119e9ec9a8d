#pragma once

#include <memory>
#include <string>

#include "pitch/NoteModel.h"

namespace kavrel {

namespace graph {
class TfjsGraphModel;
}

// Basic Pitch's note model as its npm package ships it (TensorFlow.js graph and weights), run
// here with Eigen.
class TfjsNoteModel : public NoteModel {
  public:
    // Reads the model in `folder`; throws graph::GraphError when it cannot.
    explicit TfjsNoteModel(const std::string& folder);
    ~TfjsNoteModel() override;

    NoteModelRun run(std::span<const float> window) override;

  private:
    std::unique_ptr<graph::TfjsGraphModel> graph_;
};

}  // namespace kavrel
