#pragma once
// The rules the output-shape inference arms share: the input-count check, concrete sizes of an
// input shape, broadcasting with the arms' messages, dimension normalisation, the keepdim rule
// and the per-axis lookup of window parameter lists. Every rule reports through an error report;
// none stops the call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/shape.h"

namespace npu::aten::infer {

// One size per axis, outermost first; empty for a 0-dimensional tensor.
using SizeList = std::vector<std::uint64_t>;
using SizeLists = std::vector<SizeList>;

// "could not convert slice to array" unless there are exactly `count` inputs.
base::Status require_inputs(std::span<const SizeList> inputs, std::size_t count);

// The shape's sizes; a shape without concrete sizes (an undetermined dynamic shape, a symbolic
// shape, a split shape) is an error report rather than a stop.
base::Result<SizeList> concrete_sizes(const ir_common::TensorShape& shape);

// The broadcast of two or three size lists, or the incompatible-shapes message of that count.
base::Result<SizeList> broadcast_pair(const SizeList& a, const SizeList& b);
base::Result<SizeList> broadcast_triple(const SizeList& a, const SizeList& b, const SizeList& c);

// Signed dims mapped to axes of a tensor of `rank` axes, in list order (negative dims count from
// the end, repeats stay); no list, or an empty one, means every axis, as PyTorch reduces over an
// empty dim list. The first dim out of range is the error "index {dim} is out of range {rank}".
base::Result<std::vector<std::size_t>> normalize_dims(const std::vector<std::int64_t>* dims,
                                                      std::size_t rank);

// The listed axes set to 1 (keepdim) or removed, the other sizes in order. Without keepdim an
// axis listed twice is refused: the reduced rank would be ambiguous.
base::Result<SizeList> apply_keepdim(const SizeList& sizes, std::span<const std::size_t> axes,
                                     bool keepdim);

// The values as sizes, in order; nothing as soon as one is negative (later values unread).
std::optional<SizeList> collect_tensor_indices(std::span<const std::int64_t> values);

// A signed attribute as a size; "out of range integral type conversion attempted" if negative.
base::Result<std::uint64_t> to_size(std::int64_t value);

// dim as an axis of a tensor of `rank` axes; "index {dim} is out of range {rank}" otherwise.
base::Result<std::size_t> normalize_dim(std::int64_t dim, std::size_t rank);

// The entry of a per-spatial-axis parameter list for spatial axis j: element j when present,
// else the first element (a one-entry list serves every axis). An empty list is an error naming
// the operator and the attribute.
base::Result<std::int64_t> per_axis_entry(std::string_view op, std::string_view attribute,
                                          std::span<const std::int64_t> list, std::size_t j);

}  // namespace npu::aten::infer
