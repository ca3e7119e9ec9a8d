#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kavrel::graph {

// A graph, a tensor or an operation that cannot be read or run as it is.
struct GraphError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Shape = std::vector<std::int64_t>;

// The most axes and elements a tensor may have: well above what the note model makes (four
// axes, at most 2^21 elements), well below what would exhaust memory, so that a damaged
// graph is refused before anything of its size is allocated.
inline constexpr std::int64_t kMaxRank = 8;
inline constexpr std::int64_t kMaxElements = std::int64_t{1} << 24;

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

// The element count of `shape`; throws GraphError for a negative axis, more than kMaxRank axes
// or more than kMaxElements elements (on any one axis too, so that an empty tensor cannot carry
// a huge axis into the tables built for it).
std::int64_t elementsOf(const Shape& shape);

// Row-major strides of `shape`.
Shape stridesOf(const Shape& shape);

}  // namespace kavrel::graph
