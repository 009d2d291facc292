// The rules of each primitive operation, in the order they run, over operands already looked up
// and found unlabeled and unquantised.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <variant>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/ops/kind_in.h"
#include "ir/verify/primitive_operands.h"
#include "ir/verify/verify_primitive.h"
#include "utils/index_in_range.h"

namespace npu::ir::verify_primitive_detail {

namespace prim = primitive_op;

bool is_float_kind(ElementKind kind) {
  return kind == ElementKind::Float32 || kind == ElementKind::Bfloat16 ||
         kind == ElementKind::Float16 || kind == ElementKind::Float8e4m3 ||
         kind == ElementKind::Float8e5m2 || kind == ElementKind::Float64;
}

bool is_index_kind(ElementKind kind) {
  return kind == ElementKind::RawInt32 || kind == ElementKind::RawInt64;
}

// The product of the sizes, or none past 64 bits.
std::optional<std::uint64_t> checked_volume(const SizeList& sizes) {
  std::uint64_t volume = 1;
  for (const std::uint64_t size : sizes) {
    const auto product = base::try_mul(volume, size);
    if (!product) return std::nullopt;
    volume = *product;
  }
  return volume;
}
// Operations by the rules they share.
template <class V>
inline constexpr bool kUnaryFloat = kind_in<V, prim::Cos, prim::Erf, prim::Exp, prim::Log,
                                            prim::NegExp, prim::Sigmoid, prim::Sin, prim::Tanh,
                                            prim::Sqrt>;
template <class V>
inline constexpr bool kComparison = kind_in<V, prim::LessThanOrEqual, prim::Equal>;
template <class V>
inline constexpr bool kSameTypeBinary =
    kind_in<V, prim::Add, prim::BitAnd, prim::BitOr, prim::Max, prim::Min>;
template <class V>
inline constexpr bool kFloatBinary = kind_in<V, prim::Div, prim::Pow>;
// Slide and Pad name an existing axis; Tile may name one past the last.
template <class V>
inline constexpr bool kAxisOfInput = kind_in<V, prim::Slide, prim::Pad>;
template <class V>
inline constexpr bool kNoRules = kind_in<V, prim::Noop, prim::IsNan, prim::BitNot, prim::Cast>;
struct PrimitiveRules {
  const PrimitiveOperands& in;

  template <class V>
    requires kUnaryFloat<V>
  base::Status operator()(const V&) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_ndim_as_output(0));
    if (!is_float_kind(in.input_kind(0))) return primitive_error(msg::kPrimitiveInputNotFloat);
    return in.same_type(0);
  }
  base::Status operator()(const prim::FpToFxp&) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_ndim_as_output(0));
    if (in.input_kind(0) != ElementKind::Float32) return primitive_error(msg::kPrimitiveInputNotF32);
    if (in.output_kind() != ElementKind::RawInt32) {
      return primitive_error(msg::kOutputNotI32);
    }
    return {};
  }
  base::Status operator()(const prim::Neg&) const {
    NPU_TRY(in.need(1));
    return in.same_type(0);
  }
  template <class V>
    requires kAxisOfInput<V>
  base::Status operator()(const V& v) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    return in.axis_below(v.axis, in.ndim(0));
  }
  base::Status operator()(const prim::Tile& v) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    return in.axis_below(v.axis, in.ndim(0) + 1);
  }
  // A step of 0 is left to the inference, which reports it.
  base::Status operator()(const prim::Stride& v) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    NPU_TRY(in.axis_below(v.axis, in.ndim(0)));
    if (v.step < 0) return primitive_error(msg::kPrimitiveNegativeStep);
    return {};
  }
  // The normalised range must be non-empty. An axis too long for signed bounds is left to the
  // inference, which reports it.
  base::Status operator()(const prim::Slice& v) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    NPU_TRY(in.axis_below(v.axis, in.ndim(0)));
    const auto length = base::try_narrow<std::int64_t>(base::at(in.input_shapes[0], v.axis));
    if (!length) return {};
    const auto [begin, end] = utils::align::normalize_slice_range(v.start, v.end, *length);
    if (begin < end && end <= *length) return {};
    return primitive_error(msg::kPrimitiveSliceIndex);
  }
  // `sizes` must be the output's sizes as written: a negative entry never matches. Volumes past
  // 64 bits are left to the inference, which reports them.
  base::Status operator()(const prim::Reshape& v) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    SizeList as_sizes;
    as_sizes.reserve(v.sizes.size());
    bool negative = false;
    for (const std::int64_t entry : v.sizes) {
      negative = negative || entry < 0;
      as_sizes.push_back(static_cast<std::uint64_t>(entry));
    }
    if (negative || as_sizes != in.output_sizes) {
      return primitive_error_of(msg::kPrimitiveReshapeSizes, base::dbg(as_sizes),
                                base::dbg(in.output_sizes));
    }
    const std::optional<std::uint64_t> input_volume = checked_volume(in.input_shapes[0]);
    const std::optional<std::uint64_t> output_volume = checked_volume(in.output_sizes);
    if (input_volume && output_volume && *input_volume != *output_volume) {
      return primitive_error_of(msg::kPrimitiveReshapeVolume, *input_volume, *output_volume);
    }
    return {};
  }
  base::Status operator()(const prim::Permute& v) const {
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    SizeList sorted = v.permutation;
    std::sort(sorted.begin(), sorted.end());
    SizeList identity(sorted.size());
    std::iota(identity.begin(), identity.end(), std::uint64_t{0});
    if (sorted != identity) {
      return primitive_error_of(msg::kPrimitivePermutation, base::dbg(sorted), base::dbg(identity));
    }
    if (v.permutation.size() != in.ndim(0)) {
      return primitive_error_of(msg::kPrimitivePermutationLength, v.permutation.size(), in.ndim(0));
    }
    return {};
  }
  // The reduction kind is checked before the operand count.
  base::Status operator()(const prim::Reduce& v) const {
    if (v.op_kind == ReduceOpKind::Sub || v.op_kind == ReduceOpKind::Div) {
      return primitive_error(msg::kPrimitiveReduceKind);
    }
    NPU_TRY(in.need(1));
    NPU_TRY(in.same_type(0));
    if (!all_axes_below_rank(v.axes, in.input_shapes)) {
      return primitive_error(msg::kPrimitiveAxisOutOfRange);
    }
    return {};
  }
  // The output's type is not compared with the operands'.
  template <class V>
    requires kComparison<V>
  base::Status operator()(const V&) const {
    NPU_TRY(in.need(2));
    NPU_TRY(in.same_type(0, 1));
    return in.same_ndim(0, 1);
  }
  template <class V>
    requires(kSameTypeBinary<V> || kFloatBinary<V>)
  base::Status operator()(const V&) const {
    NPU_TRY(in.need(2));
    NPU_TRY(in.same_ndim(0, 1));
    NPU_TRY(in.same_type(0, 1));
    NPU_TRY(in.same_type(0));
    if (kFloatBinary<V> && !is_float_kind(in.output_kind())) {
      return primitive_error(msg::kPrimitiveOutputNotFloat);
    }
    return {};
  }
  // An output of another type than the left operand's must be the pair's widened type.
  base::Status operator()(const prim::Mul&) const {
    NPU_TRY(in.need(2));
    NPU_TRY(in.same_ndim(0, 1));
    NPU_TRY(in.same_type(0, 1));
    if (in.same_type(0).has_value()) return {};
    return verify_mul_element_types(in.tensors, in.inputs[0], in.inputs[1], in.output);
  }
  base::Status operator()(const prim::Sub&) const {
    NPU_TRY(in.need(2));
    NPU_TRY(in.same_ndim(0, 1));
    NPU_TRY(in.same_type(0, 1));
    if (in.same_type(0).has_value()) return {};
    return verify_sub_element_types(in.tensors, in.inputs[0], in.inputs[1], in.output);
  }
  // The data, then the indices.
  base::Status operator()(const prim::Gather& v) const {
    NPU_TRY(in.need(2));
    if (!is_index_kind(in.input_kind(1))) return primitive_error(msg::kPrimitiveIndexType);
    if (v.sparsity && v.sparsity->sparse_axis >= in.ndim(1)) {
      return primitive_error_of(msg::kPrimitiveSparseAxis, v.sparsity->sparse_axis,
                                base::dbg(in.input_shapes[1]));
    }
    NPU_TRY(in.same_type(0));
    return in.axis_below(v.axis, in.ndim(0));
  }
  base::Status operator()(const prim::GatherElements& v) const {
    NPU_TRY(in.need(2));
    if (!is_index_kind(in.input_kind(1))) return primitive_error(msg::kPrimitiveIndexType);
    if (in.ndim(0) != in.ndim(1)) return primitive_error(msg::kPrimitiveIndicesDimension);
    NPU_TRY(in.axis_below(v.axis, in.ndim(0)));
    if (any_below_except_axis(in.input_shapes[0], in.input_shapes[1], v.axis)) {
      return primitive_error(msg::kPrimitiveIndicesExceedInput);
    }
    return in.same_type(0);
  }
  // The data, the updates, then the indices: the updates span the indices in place of `axis`.
  base::Status operator()(const prim::Scatter& v) const {
    NPU_TRY(in.need(3));
    if (!is_index_kind(in.input_kind(2))) return primitive_error(msg::kPrimitiveIndexType);
    NPU_TRY(in.same_type(0));
    NPU_TRY(in.same_type(1));
    NPU_TRY(in.axis_below(v.axis, in.ndim(0)));
    NPU_TRY(in.same_ndim_as_output(0));
    const SizeList& data = in.input_shapes[0];
    const auto axis = static_cast<std::ptrdiff_t>(v.axis);
    SizeList expected(data.begin(), data.begin() + axis);
    expected.insert(expected.end(), in.input_shapes[2].begin(), in.input_shapes[2].end());
    expected.insert(expected.end(), data.begin() + axis + 1, data.end());
    if (in.input_shapes[1] != expected) {
      return primitive_error_of(msg::kPrimitiveUpdatesShape, base::dbg(in.input_shapes[1]),
                                base::dbg(expected));
    }
    return {};
  }
  // The condition, then the two values; the output's type is not compared with the values'.
  base::Status operator()(const prim::Where&) const {
    NPU_TRY(in.need(3));
    if (in.input_kind(0) != ElementKind::Bool) {
      return primitive_error(msg::kPrimitiveConditionNotBool);
    }
    NPU_TRY(in.same_type(1, 2));
    NPU_TRY(in.same_ndim(0, 1));
    return in.same_ndim(0, 2);
  }
  base::Status operator()(const prim::Concat& v) const {
    if (in.inputs.empty()) return primitive_error(msg::kPrimitiveConcatEmpty);
    if (!all_same_element_type(in.tensors, in.inputs, in.output)) {
      return primitive_error(msg::kPrimitiveConcatType);
    }
    const std::size_t rank = in.output_sizes.size();
    if (std::any_of(in.input_shapes.begin(), in.input_shapes.end(),
                    [rank](const SizeList& sizes) { return sizes.size() != rank; })) {
      return primitive_error(msg::kPrimitiveConcatDimension);
    }
    NPU_TRY(in.axis_below(v.axis, rank));
    if (!same_sizes_except_axis(in.input_shapes, in.output_sizes, v.axis)) {
      return primitive_error(msg::kPrimitiveConcatSizes);
    }
    return {};
  }
  // Only the common beginning and the output comparison apply; an operator without the input
  // whose sizes it keeps is refused by the inference.
  template <class V>
    requires kNoRules<V>
  base::Status operator()(const V&) const {
    return {};
  }
};
base::Status verify_operation_rules(const PrimitiveOperands& operands, const PrimitiveOp& op) {
  return std::visit(PrimitiveRules{operands}, op.value);
}

}  // namespace npu::ir::verify_primitive_detail
