/*
 * Runs tensor operations by turning most of them into index arithmetic over row-major data.
 * Transpose, padding and slicing build one table of input offsets per output axis and hand them to
 * a single recursive copier, while reshape, expandDims and squeeze change only the shape and keep
 * the data order. Concat and pack copy contiguous blocks, the element-wise functions and
 * reductions walk coordinates with strides, and conv2d gathers input patches into a matrix and
 * multiplies it by the filter. Shapes are checked first and a misfit throws GraphError; the inputs
 * are left untouched and each result is a new tensor.
 */
#include "GraphOps.h"

#include <Eigen/Core>
#include <algorithm>
#include <limits>
#include <string>

namespace kavrel::graph {

namespace {

// Marks an output position that has no source element. It cannot be mistaken for a real offset,
// because the offsets put in the tables and their sums are never negative.
constexpr std::int64_t kFill = -1;
// Far above the note model's strides (1 and 2), and keeping output sizes from overflowing.
constexpr std::int64_t kMaxStride = 1024;
using AxisOffsets = std::vector<Indices>;

// Counts a negative axis from the end and returns one usable as an index: with rank 4, -1 becomes
// 3, while 4 and -5 throw. With rank 0 nothing is accepted.
std::int64_t normalizedAxis(std::int64_t axis, std::int64_t rank) {
    const std::int64_t result = axis < 0 ? axis + rank : axis;
    if (result < 0 || result >= rank) {
        throw GraphError("axis " + std::to_string(axis) + " outside rank " + std::to_string(rank));
    }
    return result;
}

// Takes one axis per recursion level, adding that axis's offset to `base`, and copies an element
// at the last one. `written` is shared by reference through the whole recursion, so the output
// fills in row-major order whatever order the input is read in.
template <typename T>
void gatherAxis(const std::vector<T>& from, std::vector<T>& to, const AxisOffsets& offsets,
                std::size_t axis, std::int64_t base, std::int64_t& written) {
    const Indices& table = offsets[axis];
    const bool innermost = axis + 1 == offsets.size();
    for (const std::int64_t offset : table) {
        if (innermost) {
            to[static_cast<std::size_t>(written++)] =
                (offset == kFill || base == kFill) ? T{}
                                                   : from[static_cast<std::size_t>(base + offset)];
        } else {
            // Once an outer axis is a fill, the marker is passed down in place of the sum, so
            // everything below it becomes zero and the input is not read there.
            gatherAxis(from, to, offsets, axis + 1,
                       (offset == kFill || base == kFill) ? kFill : base + offset, written);
        }
    }
}

// The output of `shape` whose element at each coordinate is the input's at the sum of the
// coordinates' offsets on each axis (zero where any is kFill): every reordering, padding and
// slicing below is one of these.
Tensor gather(const Tensor& input, Shape shape, const AxisOffsets& offsets) {
    Tensor output;
    output.isInt = input.isInt;
    output.shape = std::move(shape);
    // Counting the elements also enforces the rank and size limits, so an oversized result throws
    // before the resize below.
    const auto count = static_cast<std::size_t>(elementsOf(output.shape));
    std::int64_t written = 0;
    if (input.isInt) {
        output.ints.resize(count);
        // No tables means a scalar, which has one element and no axis to recurse on; gatherAxis
        // would index an empty list.
        if (offsets.empty()) {
            output.ints[0] = input.ints[0];
        } else if (count > 0) {
            gatherAxis(input.ints, output.ints, offsets, 0, 0, written);
        }
    } else {
        output.floats.resize(count);
        if (offsets.empty()) {
            output.floats[0] = input.floats[0];
        } else if (count > 0) {
            gatherAxis(input.floats, output.floats, offsets, 0, 0, written);
        }
    }
    return output;
}

// Builds the offset table of an evenly spaced axis. `step` may be negative, as in a reversed
// slice: count 3, first 4, step -2 gives 4, 2, 0.
Indices steps(std::int64_t count, std::int64_t first, std::int64_t step) {
    Indices result(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        result[static_cast<std::size_t>(i)] = first + i * step;
    }
    return result;
}

}  // namespace

// Output axis i walks the input axis permutation[i] with that axis's stride. For a {2, 3} input
// and permutation {1, 0}, the strides are {3, 1}, the tables {0, 1, 2} and {0, 3}, and the {3, 2}
// output reads elements 0, 3, 1, 4, 2, 5.
Tensor transpose(const Tensor& input, const Indices& permutation) {
    if (static_cast<std::int64_t>(permutation.size()) != input.rank()) {
        throw GraphError("transpose: permutation does not fit the rank");
    }
    const Shape strides = stridesOf(input.shape);
    Shape shape;
    AxisOffsets offsets;
    for (const std::int64_t p : permutation) {
        const std::int64_t axis = normalizedAxis(p, input.rank());
        shape.push_back(input.shape[static_cast<std::size_t>(axis)]);
        offsets.push_back(steps(shape.back(), 0, strides[static_cast<std::size_t>(axis)]));
    }
    return gather(input, shape, offsets);
}

Tensor reshape(const Tensor& input, const Indices& requested) {
    Shape shape = requested;
    // Only the first -1 is filled in. A second one stays negative and makes elementsOf throw.
    const auto open = std::find(shape.begin(), shape.end(), -1);
    if (open != shape.end()) {
        *open = 1;
        // With the open axis counted as 1, this is the product of the others: 12 elements into {3,
        // -1} leave 4. A zero among the others would divide by zero below, so the open axis
        // becomes 0 then.
        const std::int64_t rest = elementsOf(shape);
        *open = rest == 0 ? 0 : input.size() / rest;
    }
    // This also catches a division that left a remainder: 12 elements into {5, -1} give {5, 2},
    // which holds 10 and is refused.
    if (elementsOf(shape) != input.size()) {
        throw GraphError("reshape: element counts differ");
    }
    Tensor output = input;
    output.shape = shape;
    return output;
}

Tensor expandDims(const Tensor& input, std::int64_t axis) {
    Shape shape = input.shape;
    // The rank is one higher here because the new axis may also go after the last: for {2, 3},
    // axis -1 becomes 2 and gives {2, 3, 1}.
    const std::int64_t at = normalizedAxis(axis, input.rank() + 1);
    shape.insert(shape.begin() + at, 1);
    return reshape(input, shape);
}

// Marks the axes to drop before removing any, so the given axes all refer to the input's numbering
// and naming one twice has no further effect.
Tensor squeeze(const Tensor& input, const Indices& axes) {
    std::vector<bool> dropped(input.shape.size(), false);
    for (std::size_t i = 0; i < input.shape.size(); ++i) {
        dropped[i] = axes.empty() && input.shape[i] == 1;
    }
    for (const std::int64_t axis : axes) {
        const auto at = static_cast<std::size_t>(normalizedAxis(axis, input.rank()));
        if (input.shape[at] != 1) {
            throw GraphError("squeeze: axis is not of size 1");
        }
        dropped[at] = true;
    }
    Shape shape;
    for (std::size_t i = 0; i < input.shape.size(); ++i) {
        if (!dropped[i]) {
            shape.push_back(input.shape[i]);
        }
    }
    return reshape(input, shape);
}

// Works in two passes: the first checks every padding and sets the output shape, the second builds
// one offset table per axis. An output position that falls in the padding of several axes needs no
// special case, since gather adds up the mirrored offsets or fills with zero.
Tensor pad(const Tensor& input, const Indices& paddings, PadMode mode) {
    if (static_cast<std::int64_t>(paddings.size()) != 2 * input.rank()) {
        throw GraphError("pad: paddings do not fit the rank");
    }
    Shape shape;
    for (std::size_t axis = 0; axis < input.shape.size(); ++axis) {
        const std::int64_t n = input.shape[axis];
        const std::int64_t before = paddings[2 * axis];
        const std::int64_t after = paddings[2 * axis + 1];
        // Reflection repeats no edge sample, symmetry repeats it: each reaches n - 1 or n back.
        const std::int64_t reach = mode == PadMode::Reflect ? n - 1 : n;
        // The limit on each padding keeps the sum below from overflowing. The mirroring modes are
        // also held to `reach`, as a single reflection cannot find a source farther out; for n =
        // 4, Reflect takes at most 3 and Symmetric 4.
        if (before < 0 || after < 0 || std::max(before, after) > kMaxElements ||
            (mode != PadMode::Zeros && std::max(before, after) > reach)) {
            throw GraphError("pad: paddings out of range");
        }
        shape.push_back(before + n + after);
    }
    elementsOf(shape);  // refused here when too large, before the tables are built
    const Shape strides = stridesOf(input.shape);
    AxisOffsets offsets;
    for (std::size_t axis = 0; axis < input.shape.size(); ++axis) {
        const std::int64_t n = input.shape[axis];
        const std::int64_t before = paddings[2 * axis];
        const std::int64_t after = paddings[2 * axis + 1];
        Indices& table = offsets.emplace_back();
        // `i` is a coordinate in the input's own numbering, so negative values are the padding
        // before it and values from n on the padding after it.
        for (std::int64_t i = -before; i < n + after; ++i) {
            std::int64_t source = i;
            if (i < 0 || i >= n) {
                if (mode == PadMode::Zeros) {
                    table.push_back(kFill);
                    continue;
                }
                const std::int64_t shift = mode == PadMode::Reflect ? 0 : 1;
                // For n = 4, Reflect maps -1 to 1 and 4 to 2, skipping the edge; Symmetric maps -1
                // to 0 and 4 to 3, repeating it.
                source = i < 0 ? -i - shift : 2 * n - 2 - i + shift;
            }
            table.push_back(source * strides[axis]);
        }
    }
    return gather(input, shape, offsets);
}

// Reads the specification entry by entry, where entry i is governed by bit i of each mask. A new
// axis is tested first and uses up no input axis, so `i` and `axis` can drift apart. Input axes
// left over after the last entry are taken whole.
Tensor stridedSlice(const Tensor& input, const Indices& begin, const Indices& end,
                    const Indices& strides, const SliceMasks& masks) {
    if (masks.ellipsis != 0 || begin.size() != end.size() || begin.size() != strides.size() ||
        static_cast<std::int64_t>(begin.size()) > kMaxRank) {
        throw GraphError("strided slice: unsupported form");
    }
    const Shape inputStrides = stridesOf(input.shape);
    Shape shape;
    AxisOffsets offsets;
    std::size_t axis = 0;
    const auto bit = [](std::int64_t mask, std::size_t i) { return ((mask >> i) & 1) != 0; };
    for (std::size_t i = 0; i < begin.size(); ++i) {
        if (bit(masks.newAxis, i)) {
            shape.push_back(1);
            // A single offset of 0 adds an axis of size 1 without moving the place being read.
            offsets.push_back({0});
            continue;
        }
        if (axis >= input.shape.size()) {
            throw GraphError("strided slice: more axes than the input has");
        }
        const std::int64_t n = input.shape[axis];
        const std::int64_t step = strides[i];
        // Zero would divide by zero in the count. Bounding the size also lets the step be negated
        // and multiplied by the input stride without overflow.
        if (step == 0 || step < -kMaxElements || step > kMaxElements) {
            throw GraphError("strided slice: zero or out-of-range stride");
        }
        const std::int64_t stride = inputStrides[axis];
        ++axis;
        // A shrunk axis takes the one index in `begin` and ignores `end`. Unlike the bounds of a
        // range, which are clamped, an index outside the axis is an error.
        if (bit(masks.shrinkAxis, i)) {
            const std::int64_t at = begin[i] < 0 ? begin[i] + n : begin[i];
            if (at < 0 || at >= n) {
                throw GraphError("strided slice: index out of range");
            }
            offsets.push_back({at * stride});
            continue;
        }
        // A backward slice runs from n - 1 down to an exclusive end of -1, one before the first
        // element, so its limits sit one lower than those of a forward slice.
        const std::int64_t low = step > 0 ? 0 : -1;
        const std::int64_t high = step > 0 ? n : n - 1;
        const auto bound = [&](std::int64_t value, bool masked, std::int64_t whenMasked) {
            if (masked) {
                return whenMasked;
            }
            // A negative bound counts from the end before it is clamped. With n = 5 and a backward
            // step, an end of -1 therefore means 4; stopping past element 0 takes the mask or a
            // value such as -6.
            return std::clamp(value < 0 ? value + n : value, low, high);
        };
        const std::int64_t first = bound(begin[i], bit(masks.begin, i), step > 0 ? 0 : n - 1);
        const std::int64_t last = bound(end[i], bit(masks.end, i), step > 0 ? n : -1);
        const std::int64_t span = step > 0 ? last - first : first - last;
        const std::int64_t magnitude = step > 0 ? step : -step;
        // Rounds up so that a last partial step still yields an element: n = 5 walked backward by
        // 2 with both bounds masked has first 4, last -1 and span 5, giving 3 elements, 4, 2 and
        // 0. A range running against its step has a negative span and comes out empty.
        const std::int64_t count = std::max<std::int64_t>(0, (span + magnitude - 1) / magnitude);
        shape.push_back(count);
        offsets.push_back(steps(count, first * stride, step * stride));
    }
    for (; axis < input.shape.size(); ++axis) {
        shape.push_back(input.shape[axis]);
        offsets.push_back(steps(input.shape[axis], 0, inputStrides[axis]));
    }
    // Shrunk axes stay in the offsets with one entry each, and leave the shape.
    Shape full;
    for (const Indices& table : offsets) {
        full.push_back(static_cast<std::int64_t>(table.size()));
    }
    // Gathering needs one shape entry per table, so the copy is made with the shrunk axes still
    // present at size 1. The reshape then removes them without changing the element count.
    return reshape(gather(input, full, offsets), shape);
}

// Joins along one axis by treating each input as `outer` runs of contiguous elements and taking
// one run from each input in turn. All the axes but the joined one must match the first input's,
// as must rank and type.
Tensor concat(const std::vector<const Tensor*>& inputs, std::int64_t axis) {
    if (inputs.empty()) {
        throw GraphError("concat: no inputs");
    }
    const Tensor& head = *inputs.front();
    const auto at = static_cast<std::size_t>(normalizedAxis(axis, head.rank()));
    Shape shape = head.shape;
    shape[at] = 0;
    for (const Tensor* t : inputs) {
        if (t->rank() != head.rank() || t->isInt != head.isInt) {
            throw GraphError("concat: inputs differ in rank or type");
        }
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (i != at && t->shape[i] != head.shape[i]) {
                throw GraphError("concat: inputs differ in shape");
            }
        }
        shape[at] += t->shape[at];
    }
    // The product of the axes before the joined one, which is how many times the inputs alternate.
    // Joining {2, 3} and {2, 1} on axis 1 gives 2 rounds with blocks of 3 and 1, and a {2, 4}
    // result.
    std::int64_t outer = 1;
    for (std::size_t i = 0; i < at; ++i) {
        outer *= shape[i];
    }
    Tensor output;
    output.isInt = head.isInt;
    output.shape = shape;
    for (std::int64_t o = 0; o < outer; ++o) {
        for (const Tensor* t : inputs) {
            const std::int64_t block = t->size() / std::max<std::int64_t>(outer, 1);
            if (t->isInt) {
                const auto from = t->ints.begin() + o * block;
                output.ints.insert(output.ints.end(), from, from + block);
            } else {
                const auto from = t->floats.begin() + o * block;
                output.floats.insert(output.floats.end(), from, from + block);
            }
        }
    }
    return output;
}

// Stacks the inputs along a new axis by giving each one that axis at size 1 and concatenating
// there, so two {3} tensors packed on axis 0 become {2, 3}. The axis may equal the rank, putting
// the new one last.
Tensor pack(const std::vector<const Tensor*>& inputs, std::int64_t axis) {
    if (inputs.empty()) {
        throw GraphError("pack: no inputs");
    }
    const std::int64_t at = normalizedAxis(axis, inputs.front()->rank() + 1);
    std::vector<Tensor> expanded;
    // `parts` holds pointers into this vector, so it must not reallocate while it is filled.
    expanded.reserve(inputs.size());
    std::vector<const Tensor*> parts;
    parts.reserve(inputs.size());
    for (const Tensor* t : inputs) {
        parts.push_back(&expanded.emplace_back(expandDims(*t, at)));
    }
    return concat(parts, at);
}

Tensor map(const Tensor& input, double (*function)(double)) {
    if (input.isInt) {
        throw GraphError("element-wise function of integers");
    }
    Tensor output = input;
    for (float& v : output.floats) {
        v = static_cast<float>(function(v));
    }
    return output;
}

namespace {

// Recurses over the output's axes while keeping a separate offset into each input. An input
// broadcast along an axis has stride 0 there, so its offset stays put and the same element is used
// again. Results are appended in row-major order. The shape must have at least one axis.
void combineAxis(const Tensor& a, const Tensor& b, const Shape& shape, const Shape& stridesA,
                 const Shape& stridesB, std::size_t axis, std::int64_t offsetA,
                 std::int64_t offsetB, double (*function)(double, double), std::vector<float>& to) {
    for (std::int64_t i = 0; i < shape[axis]; ++i) {
        const std::int64_t atA = offsetA + i * stridesA[axis];
        const std::int64_t atB = offsetB + i * stridesB[axis];
        if (axis + 1 == shape.size()) {
            to.push_back(static_cast<float>(function(a.floats[static_cast<std::size_t>(atA)],
                                                     b.floats[static_cast<std::size_t>(atB)])));
        } else {
            combineAxis(a, b, shape, stridesA, stridesB, axis + 1, atA, atB, function, to);
        }
    }
}

// The strides of `t` seen as `rank` axes aligned to the right, 0 along axes it is broadcast on.
Shape broadcastStrides(const Tensor& t, const Shape& shape) {
    const Shape own = stridesOf(t.shape);
    Shape strides(shape.size(), 0);
    const std::size_t lead = shape.size() - t.shape.size();
    for (std::size_t i = 0; i < t.shape.size(); ++i) {
        // A {3} tensor seen in the shape {2, 3} gets strides {0, 1}: the missing leading axis
        // keeps 0, so both rows read the same three values.
        strides[lead + i] = t.shape[i] == 1 ? 0 : own[i];
    }
    return strides;
}

}  // namespace

Tensor combine(const Tensor& a, const Tensor& b, double (*function)(double, double)) {
    if (a.isInt || b.isInt) {
        throw GraphError("element-wise function of integers");
    }
    // Starts with every axis at 1 and lets each input widen it. Shapes are aligned at their last
    // axes, so {2, 1} and {3} give {2, 3}; two different sizes that are both not 1 throw.
    Shape shape(std::max(a.shape.size(), b.shape.size()), 1);
    for (const Tensor* t : {&a, &b}) {
        const std::size_t lead = shape.size() - t->shape.size();
        for (std::size_t i = 0; i < t->shape.size(); ++i) {
            std::int64_t& d = shape[lead + i];
            if (d != 1 && t->shape[i] != 1 && d != t->shape[i]) {
                throw GraphError("element-wise function: shapes do not broadcast");
            }
            d = d == 1 ? t->shape[i] : d;
        }
    }
    Tensor output = Tensor::ofFloats(shape, {});
    // Two scalars leave no axis for combineAxis to walk, so the single result is computed here.
    if (shape.empty()) {
        output.floats.push_back(static_cast<float>(function(a.floats[0], b.floats[0])));
        return output;
    }
    output.floats.reserve(static_cast<std::size_t>(elementsOf(shape)));
    if (elementsOf(shape) > 0) {
        combineAxis(a, b, shape, broadcastStrides(a, shape), broadcastStrides(b, shape), 0, 0, 0,
                    function, output.floats);
    }
    return output;
}

// Accumulates into a result that keeps the reduced axes at size 1, then drops them from the shape
// unless `keepDims` is set; the order of the data is the same either way. An empty `axes` reduces
// nothing, and repeated axes count once.
Tensor reduce(const Tensor& input, const Indices& axes, bool keepDims, Reduction reduction) {
    if (input.isInt) {
        throw GraphError("reduction of integers");
    }
    std::vector<bool> reduced(input.shape.size(), false);
    for (const std::int64_t axis : axes) {
        reduced[static_cast<std::size_t>(normalizedAxis(axis, input.rank()))] = true;
    }
    Shape kept;
    for (std::size_t i = 0; i < input.shape.size(); ++i) {
        kept.push_back(reduced[i] ? 1 : input.shape[i]);
    }
    const Shape keptStrides = stridesOf(kept);
    // Each input element's output index, walked in the input's order; the sum in double
    // precision as JavaScript accumulates it.
    const double start = reduction == Reduction::Sum   ? 0.0
                         : reduction == Reduction::Min ? std::numeric_limits<double>::infinity()
                                                       : -std::numeric_limits<double>::infinity();
    // Each total starts at a value that leaves its first input unchanged. An output element that
    // no input reaches keeps it, so an empty reduction gives 0 for Sum and an infinity for Min or
    // Max.
    std::vector<double> totals(static_cast<std::size_t>(elementsOf(kept)), start);
    Shape coordinate(input.shape.size(), 0);
    for (const float value : input.floats) {
        std::int64_t at = 0;
        for (std::size_t i = 0; i < coordinate.size(); ++i) {
            // Skipping the reduced axes sends all elements along them to one total. For {2, 3}
            // reduced over axis 1, elements 0 to 2 go to total 0 and elements 3 to 5 to total 1.
            at += reduced[i] ? 0 : coordinate[i] * keptStrides[i];
        }
        double& total = totals[static_cast<std::size_t>(at)];
        total = reduction == Reduction::Sum   ? total + value
                : reduction == Reduction::Min ? std::min(total, static_cast<double>(value))
                                              : std::max(total, static_cast<double>(value));
        // Advances the coordinate like an odometer: the last axis moves first, and one that
        // reaches its size returns to 0 and carries into the axis before it. This keeps it in step
        // with the row-major data.
        for (std::size_t i = coordinate.size(); i-- > 0;) {
            if (++coordinate[i] < input.shape[i]) {
                break;
            }
            coordinate[i] = 0;
        }
    }
    Shape shape;
    for (std::size_t i = 0; i < input.shape.size(); ++i) {
        if (!reduced[i] || keepDims) {
            shape.push_back(kept[i]);
        }
    }
    return Tensor::ofFloats(shape, std::vector<float>(totals.begin(), totals.end()));
}

// Turns the convolution into matrix products: each output position becomes a row holding the input
// values under the kernel, and the row times the filter gives all its output channels at once.
Tensor conv2d(const Tensor& input, const Tensor& filter, std::int64_t strideHeight,
              std::int64_t strideWidth, Padding padding, const Tensor* bias, bool relu) {
    if (input.isInt || filter.isInt || input.rank() != 4 || filter.rank() != 4 ||
        input.shape[3] != filter.shape[2] || strideHeight < 1 || strideWidth < 1 ||
        strideHeight > kMaxStride || strideWidth > kMaxStride) {
        throw GraphError("conv2d: input and filter do not fit");
    }
    const std::int64_t batches = input.shape[0];
    const std::int64_t height = input.shape[1];
    const std::int64_t width = input.shape[2];
    const std::int64_t channels = input.shape[3];
    const std::int64_t kernelHeight = filter.shape[0];
    const std::int64_t kernelWidth = filter.shape[1];
    const std::int64_t outChannels = filter.shape[3];
    if (bias && (bias->isInt || bias->size() != outChannels)) {
        throw GraphError("conv2d: bias does not fit");
    }
    const auto outSize = [&](std::int64_t in, std::int64_t kernel, std::int64_t stride) {
        return padding == Padding::Same ? (in + stride - 1) / stride
                                        : std::max<std::int64_t>(0, (in - kernel) / stride + 1);
    };
    // Same splits the padding in half, rounding down, so an odd sample goes after the input. An
    // input of 5 with kernel 4 and stride 1 gives 5 outputs and 3 samples of padding, 1 of them
    // before.
    const auto padBefore = [&](std::int64_t in, std::int64_t out, std::int64_t kernel,
                               std::int64_t stride) {
        return padding == Padding::Same
                   ? std::max<std::int64_t>(0, (out - 1) * stride + kernel - in) / 2
                   : std::int64_t{0};
    };
    const std::int64_t outHeight = outSize(height, kernelHeight, strideHeight);
    const std::int64_t outWidth = outSize(width, kernelWidth, strideWidth);
    const std::int64_t top = padBefore(height, outHeight, kernelHeight, strideHeight);
    const std::int64_t left = padBefore(width, outWidth, kernelWidth, strideWidth);

    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // Patches are gathered a block of output columns at a time, to bound the memory they take.
    constexpr std::int64_t kBlock = 1024;
    const std::int64_t patch = kernelHeight * kernelWidth * channels;
    const std::int64_t outputs = elementsOf({batches, outHeight, outWidth, outChannels});
    // Called only for its check: it refuses a patch block that is too large before the matrix is
    // allocated.
    elementsOf({std::min(kBlock, outWidth), patch});
    // The filter as it lies in memory is already the (kernel row, column, channel) × output
    // matrix that each patch multiplies.
    const Eigen::Map<const RowMajor> weights(filter.floats.data(), patch, outChannels);
    Tensor output = Tensor::ofFloats({batches, outHeight, outWidth, outChannels},
                                     std::vector<float>(static_cast<std::size_t>(outputs)));
    RowMajor patches;
    for (std::int64_t n = 0; n < batches; ++n) {
        for (std::int64_t oy = 0; oy < outHeight; ++oy) {
            for (std::int64_t ox0 = 0; ox0 < outWidth; ox0 += kBlock) {
                const std::int64_t rows = std::min(kBlock, outWidth - ox0);
                // Resizes the matrix for this block, which may be shorter at the end of a row, and
                // clears it. The copies below skip positions outside the input, so these zeros are
                // the padding; without the clearing they would hold values from the block before.
                patches.setZero(rows, patch);
                for (std::int64_t r = 0; r < rows; ++r) {
                    // The input column under the kernel's first column, negative where the kernel
                    // overhangs the left edge.
                    const std::int64_t x0 = (ox0 + r) * strideWidth - left;
                    for (std::int64_t ky = 0; ky < kernelHeight; ++ky) {
                        const std::int64_t y = oy * strideHeight - top + ky;
                        if (y < 0 || y >= height) {
                            continue;
                        }
                        // The kernel columns that lie inside the input are kx0 up to but not
                        // including kx1. For width 5 and a kernel 3 wide, x0 = -1 gives 1 to 3 and
                        // x0 = 3 gives 0 to 2.
                        const std::int64_t kx0 = std::max<std::int64_t>(0, -x0);
                        const std::int64_t kx1 = std::min(kernelWidth, width - x0);
                        if (kx0 >= kx1) {
                            continue;
                        }
                        const float* from =
                            input.floats.data() + ((n * height + y) * width + x0 + kx0) * channels;
                        float* to =
                            patches.data() + r * patch + (ky * kernelWidth + kx0) * channels;
                        // Channels vary fastest in both the input and the patch, so the columns
                        // inside the input form one contiguous run and are copied together.
                        std::copy(from, from + (kx1 - kx0) * channels, to);
                    }
                }
                // A view onto this block's place in the output, so the product, bias and ReLU are
                // all written there directly.
                Eigen::Map<RowMajor> result(
                    output.floats.data() + ((n * outHeight + oy) * outWidth + ox0) * outChannels,
                    rows, outChannels);
                // The output shares no memory with either factor, so Eigen can be told to skip the
                // temporary it would otherwise use.
                result.noalias() = patches * weights;
                if (bias) {
                    result.rowwise() +=
                        Eigen::Map<const Eigen::RowVectorXf>(bias->floats.data(), outChannels);
                }
                // Must follow the bias, which can push a value below zero: 0.5 with a bias of -1
                // has to end as 0.
                if (relu) {
                    result = result.cwiseMax(0.0F);
                }
            }
        }
    }
    return output;
}

}  // namespace kavrel::graph
