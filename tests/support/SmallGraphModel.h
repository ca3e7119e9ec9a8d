#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kavrel::testing {

// A TensorFlow.js graph model of a few nodes, in the form the note model's converter writes:
// y = pad(x + c, p), with c two floats and p the paddings [[1, 0]], in one shard.
struct SmallGraphModel {
    std::string shardName = "group1-shard1of1.bin";
    std::string cShape = "[2]";
    std::string pShape = "[1, 2]";
    std::string padAttribute;  // an "attr" member for the Pad node, if any
    std::vector<float> c = {1.5F, -2.0F};
    std::vector<std::int32_t> p = {1, 0};

    std::string json() const {
        return R"({"modelTopology": {"node": [)"
               R"({"name": "x", "op": "Placeholder"},)"
               R"({"name": "c", "op": "Const"},)"
               R"({"name": "p", "op": "Const"},)"
               R"({"name": "sum", "op": "AddV2", "input": ["x", "c"]},)"
               R"({"name": "y", "op": "Pad", "input": ["sum", "p:0"])" +
               (padAttribute.empty() ? "" : ", " + padAttribute) +
               R"(}]},)"
               R"( "weightsManifest": [{"paths": [")" +
               shardName +
               R"("], "weights": [)"
               R"({"name": "c", "shape": )" +
               cShape +
               R"(, "dtype": "float32"},)"
               R"({"name": "p", "shape": )" +
               pShape + R"(, "dtype": "int32"}]}]})";
    }

    std::string shard() const {
        std::string bytes(4 * (c.size() + p.size()), '\0');
        std::memcpy(bytes.data(), c.data(), 4 * c.size());
        std::memcpy(bytes.data() + 4 * c.size(), p.data(), 4 * p.size());
        return bytes;
    }

    // Writes model.json and the shard (under its own name, unless `withShard` is false).
    void writeTo(const std::string& folder, bool withShard = true) const {
        std::ofstream(folder + "/model.json", std::ios::binary) << json();
        if (withShard) {
            std::ofstream(folder + "/group1-shard1of1.bin", std::ios::binary) << shard();
        }
    }
};

}  // namespace kavrel::testing
