#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "GraphTensor.h"

// The TensorFlow operations the note model's graph uses, over whole tensors, as TensorFlow
// defines them. A tensor that does not fit its operation throws GraphError.
namespace kavrel::graph {

using Indices = std::vector<std::int64_t>;

Tensor transpose(const Tensor& input, const Indices& permutation);
Tensor reshape(const Tensor& input, const Indices& requested);  // one -1 takes what is left
Tensor expandDims(const Tensor& input, std::int64_t axis);
Tensor squeeze(const Tensor& input, const Indices& axes);  // none: every axis of size 1

enum class PadMode { Zeros, Reflect, Symmetric };
// `paddings`: before and after for each axis, flat.
Tensor pad(const Tensor& input, const Indices& paddings, PadMode mode);

struct SliceMasks {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t ellipsis = 0;
    std::int64_t newAxis = 0;
    std::int64_t shrinkAxis = 0;
};
Tensor stridedSlice(const Tensor& input, const Indices& begin, const Indices& end,
                    const Indices& strides, const SliceMasks& masks);

Tensor concat(const std::vector<const Tensor*>& inputs, std::int64_t axis);
Tensor pack(const std::vector<const Tensor*>& inputs, std::int64_t axis);

// Element by element, in double precision as JavaScript's Math does, stored as float.
Tensor map(const Tensor& input, double (*function)(double));
// Element by element with NumPy's broadcasting.
Tensor combine(const Tensor& a, const Tensor& b, double (*function)(double, double));

enum class Reduction { Sum, Min, Max };
Tensor reduce(const Tensor& input, const Indices& axes, bool keepDims, Reduction reduction);

enum class Padding { Valid, Same };
// NHWC input, HWIO filter; `strides` along height and width; then the bias and ReLU if given.
Tensor conv2d(const Tensor& input, const Tensor& filter, std::int64_t strideHeight,
              std::int64_t strideWidth, Padding padding, const Tensor* bias, bool relu);

}  // namespace kavrel::graph
