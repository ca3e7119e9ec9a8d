/*
 * Measures shapes and wraps data as tensors; size() goes through elementsOf, so asking a tensor
 * for its size also checks its shape again.
 */
#include "GraphTensor.h"

#include <string>
#include <utility>

namespace kavrel::graph {

// An empty shape is a scalar and counts as 1. The limit is tested after each factor, so a large
// partial product throws even if a later axis is 0.
std::int64_t elementsOf(const Shape& shape) {
    if (static_cast<std::int64_t>(shape.size()) > kMaxRank) {
        throw GraphError("テンソルの次元が多すぎます（" + std::to_string(shape.size()) + "）");
    }
    std::int64_t count = 1;
    for (const std::int64_t d : shape) {
        if (d < 0 || d > kMaxElements) {
            throw GraphError("テンソルの大きさが正しくありません（" + std::to_string(d) + "）");
        }
        // Both at most kMaxElements: the product cannot overflow.
        count *= d;
        if (count > kMaxElements) {
            throw GraphError("テンソルが大きすぎます（要素 " + std::to_string(kMaxElements) +
                             " 個まで）");
        }
    }
    return count;
}

// Works back from the last axis, each stride being the product of the sizes after it: {2, 3, 4}
// gives {12, 4, 1}.
Shape stridesOf(const Shape& shape) {
    Shape strides(shape.size(), 1);
    for (std::size_t i = shape.size(); i-- > 1;) {
        strides[i - 1] = strides[i] * shape[i];
    }
    return strides;
}

std::int64_t Tensor::size() const {
    return elementsOf(shape);
}

Tensor Tensor::ofFloats(Shape shape, std::vector<float> values) {
    Tensor t;
    t.shape = std::move(shape);
    t.floats = std::move(values);
    return t;
}

Tensor Tensor::ofInts(Shape shape, std::vector<std::int64_t> values) {
    Tensor t;
    t.shape = std::move(shape);
    t.ints = std::move(values);
    t.isInt = true;
    return t;
}

}  // namespace kavrel::graph
