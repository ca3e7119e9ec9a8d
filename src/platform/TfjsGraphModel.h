#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GraphTensor.h"

namespace kavrel::graph {

struct GraphNode;

// A TensorFlow.js graph model as its converter writes it: the graph of model.json and the
// weights of its shard files, run on the CPU over the operations the note model uses.
class TfjsGraphModel {
  public:
    // Reads `folder`/model.json and the shards it names; throws GraphError when they are missing
    // or malformed, or use an operation not run here.
    explicit TfjsGraphModel(const std::string& folder);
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
