#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GraphTensor.h"

namespace kavrel::graph {

struct GraphNode;

// The SHA-256 (lowercase hex) each file of a model must have, by its name in the model's folder.
using FileDigests = std::map<std::string, std::string>;

// A TensorFlow.js graph model as its converter writes it: the graph of model.json and the
// weights of its shard files, run on the CPU over the operations the note model uses.
class TfjsGraphModel {
  public:
    // Reads `folder`/model.json and the shards it names; throws GraphError, with a message for
    // the user naming the file, when they are missing, not regular files, too large, malformed,
    // name a shard outside `folder`, or (with `pinned`) are not the files the digests pin.
    TfjsGraphModel(const std::string& folder, const std::optional<FileDigests>& pinned);
    ~TfjsGraphModel();
    TfjsGraphModel(const TfjsGraphModel&) = delete;
    TfjsGraphModel& operator=(const TfjsGraphModel&) = delete;

    // The tensors of the nodes `outputs`, from `inputs` by placeholder name; throws GraphError.
    std::vector<Tensor> run(const std::map<std::string, Tensor>& inputs,
                            const std::vector<std::string>& outputs) const;

  private:
    std::map<std::string, std::unique_ptr<GraphNode>> nodes_;
    std::map<std::string, Tensor> weights_;
};

}  // namespace kavrel::graph
