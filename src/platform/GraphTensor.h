#pragma once

#include <cstdint>
#include <vector>

namespace kavrel::graph {

using Shape = std::vector<std::int64_t>;

// A tensor of the graph: float32 data, or int32 for shapes, indices and axes (kept as int64).
struct Tensor {
    Shape shape;
    std::vector<float> floats;
    std::vector<std::int64_t> ints;
    bool isInt = false;

    std::int64_t size() const;
    std::int64_t rank() const { return static_cast<std::int64_t>(shape.size()); }

    static Tensor ofFloats(Shape shape, std::vector<float> values);
    static Tensor ofInts(Shape shape, std::vector<std::int64_t> values);
};

std::int64_t elementsOf(const Shape& shape);

// Row-major strides of `shape`.
Shape stridesOf(const Shape& shape);

}  // namespace kavrel::graph
