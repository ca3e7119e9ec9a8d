#include "GraphTensor.h"

#include <utility>

namespace kavrel::graph {

std::int64_t elementsOf(const Shape& shape) {
    std::int64_t count = 1;
    for (const std::int64_t d : shape) {
        count *= d;
    }
    return count;
}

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
