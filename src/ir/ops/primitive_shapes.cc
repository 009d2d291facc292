// The output sizes of primitive operators and the widened element types of Mul and Sub, which
// operator verification compares with an operator's output tensor. Every call the size rules
// cannot answer (too few operands, axes that name no size, sizes past 64 bits) is an error report
// rather than a wrapped or misread size: a wrong size could match a small output and let a wrong
// operator pass.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "base/check.h"
#include "base/checked.h"
#include "base/int_math.h"
#include "ir/ops/messages.h"
#include "ir/ops/primitive_op.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "utils/index_in_range.h"

namespace npu::ir {

namespace {

namespace prim = primitive_op;
using ir_common::UnlabeledShape;
using Sizes = std::vector<std::uint64_t>;

// Axis positions are held in 8 bits where operators store them: a larger one names no axis.
constexpr std::uint64_t kAxisPositionLimit = 256;

// The operands a rule reads, with the operator's name for its messages.
class ShapeOperands {
 public:
  ShapeOperands(std::string_view name, PrimitiveOp::ShapeRefs inputs) : name_(name), inputs_(inputs) {}

  base::Status need(std::size_t count) const {
    if (inputs_.size() < count) {
      NPU_BAIL(fmt::runtime(messages::kPrimitiveTooFewInputs), name_, count, inputs_.size());
    }
    return {};
  }
  const Sizes& sizes(std::size_t position) const { return inputs_[position].get().sizes; }
  std::size_t count() const { return inputs_.size(); }

  // `axis` as a position of operand `position`'s sizes.
  base::Result<std::size_t> axis(std::uint64_t axis, std::size_t position = 0) const {
    const std::size_t rank = sizes(position).size();
    if (axis >= kAxisPositionLimit || axis >= rank) {
      NPU_BAIL(fmt::runtime(messages::kPrimitiveAxisOutOfRange), name_, axis, position, rank);
    }
    return static_cast<std::size_t>(axis);
  }

  base::ErrorReport overflow() const {
    return base::make_error(fmt::format(fmt::runtime(messages::kPrimitiveSizeOverflow), name_));
  }

 private:
  std::string_view name_;
  PrimitiveOp::ShapeRefs inputs_;
};

using ShapeResult = base::Result<UnlabeledShape>;

// The variants that keep their first operand's sizes.
template <class V>
ShapeResult sizes_of(const V&, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  return UnlabeledShape{in.sizes(0)};
}

ShapeResult sizes_of(const prim::GatherElements&, const ShapeOperands& in) {
  NPU_TRY(in.need(2));
  return UnlabeledShape{in.sizes(1)};
}

ShapeResult sizes_of(const prim::Concat& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  const std::size_t axis = NPU_TRY(in.axis(v.axis));
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < in.count(); ++i) {
    const std::size_t at = NPU_TRY(in.axis(v.axis, i));
    const auto sum = base::try_add(total, in.sizes(i)[at]);
    if (!sum) return in.overflow();
    total = *sum;
  }
  out[axis] = total;
  return UnlabeledShape{std::move(out)};
}

// The data's sizes with the one at `axis` replaced by all of the indices' sizes; an axis at or
// past the data's length puts the indices after all of its sizes.
ShapeResult sizes_of(const prim::Gather& v, const ShapeOperands& in) {
  NPU_TRY(in.need(2));
  const Sizes& data = in.sizes(0);
  const Sizes& indices = in.sizes(1);
  const std::size_t split = static_cast<std::size_t>(std::min<std::uint64_t>(v.axis, data.size()));
  Sizes out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(split));
  out.insert(out.end(), indices.begin(), indices.end());
  if (split < data.size()) out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(split) + 1, data.end());
  return UnlabeledShape{std::move(out)};
}

ShapeResult sizes_of(const prim::Pad& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  const std::size_t axis = NPU_TRY(in.axis(v.axis));
  const auto padding = base::try_add(v.left, v.right);
  const auto padded = padding ? base::try_add(out[axis], *padding) : std::nullopt;
  if (!padded) return in.overflow();
  out[axis] = *padded;
  return UnlabeledShape{std::move(out)};
}

ShapeResult sizes_of(const prim::Permute& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  const Sizes& sizes = in.sizes(0);
  if (v.permutation.size() != sizes.size()) {
    NPU_BAIL(fmt::runtime(messages::kPrimitivePermuteLength), v.permutation.size(), sizes.size());
  }
  Sizes out;
  out.reserve(sizes.size());
  for (std::uint64_t entry : v.permutation) {
    if (entry >= sizes.size()) NPU_BAIL(fmt::runtime(messages::kPrimitivePermuteEntry), entry, sizes.size());
    out.push_back(sizes[static_cast<std::size_t>(entry)]);
  }
  return UnlabeledShape{std::move(out)};
}

// Removes the sizes at `axes` from the largest position to the smallest, so a repeated axis
// removes two neighbours and one past the sizes left at its turn fails.
ShapeResult sizes_of(const prim::Reduce& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  std::vector<std::uint64_t> axes = v.axes;
  std::stable_sort(axes.begin(), axes.end());
  for (auto it = axes.rbegin(); it != axes.rend(); ++it) {
    if (*it >= out.size()) NPU_BAIL("{}", messages::kReduceAxisOutOfRange);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  return UnlabeledShape{std::move(out)};
}

// One size per entry; every -1 is the volume divided by the product of the other entries (those
// below 1 counting as 1); any other entry is taken as it is, as an unsigned size.
ShapeResult sizes_of(const prim::Reshape& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  std::uint64_t volume = 1;
  for (std::uint64_t size : in.sizes(0)) {
    const auto product = base::try_mul(volume, size);
    if (!product) return in.overflow();
    volume = *product;
  }
  std::uint64_t known = 1;
  bool derives = false;
  for (std::int64_t entry : v.sizes) {
    derives = derives || entry == -1;
    const auto product = base::try_mul(known, entry < 1 ? std::uint64_t{1} : static_cast<std::uint64_t>(entry));
    if (!product) return in.overflow();
    known = *product;
  }
  std::uint64_t derived = 0;
  if (derives) {
    const auto quotient = base::exact_div(volume, known);
    if (!quotient) NPU_BAIL(fmt::runtime(messages::kPrimitiveReshapeIndivisible), volume, known);
    derived = *quotient;
  }
  Sizes out;
  out.reserve(v.sizes.size());
  for (std::int64_t entry : v.sizes) {
    out.push_back(entry == -1 ? derived : static_cast<std::uint64_t>(entry));
  }
  return UnlabeledShape{std::move(out)};
}

ShapeResult sizes_of(const prim::Slice& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  const std::size_t axis = NPU_TRY(in.axis(v.axis));
  const auto length = base::try_narrow<std::int64_t>(out[axis]);
  if (!length) NPU_BAIL(fmt::runtime(messages::kPrimitiveSliceAxisTooLong), out[axis]);
  const auto [start, end] = utils::align::normalize_slice_range(v.start, v.end, *length);
  out[axis] = static_cast<std::uint64_t>(end - start);
  return UnlabeledShape{std::move(out)};
}

// The axis of s elements becomes s - window + 1 frames, each of `window` elements.
ShapeResult sizes_of(const prim::Slide& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  const std::size_t axis = NPU_TRY(in.axis(v.axis));
  const auto frames_plus_window = base::try_add(out[axis], std::uint64_t{1});
  if (!frames_plus_window) return in.overflow();
  if (v.window > *frames_plus_window) {
    NPU_BAIL(fmt::runtime(messages::kPrimitiveSlideTooLong), v.window, out[axis]);
  }
  out[axis] = *frames_plus_window - v.window;
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(axis) + 1, v.window);
  return UnlabeledShape{std::move(out)};
}

// Every |step|-th element, the first included; a negative step takes as many.
ShapeResult sizes_of(const prim::Stride& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  const std::size_t axis = NPU_TRY(in.axis(v.axis));
  if (v.step == 0) NPU_BAIL("{}", messages::kPrimitiveStrideZero);
  // |INT64_MIN| is 2^63, which fits the unsigned magnitude.
  const std::uint64_t magnitude =
      v.step < 0 ? static_cast<std::uint64_t>(-(v.step + 1)) + 1 : static_cast<std::uint64_t>(v.step);
  out[axis] = base::div_ceil(out[axis], magnitude);
  return UnlabeledShape{std::move(out)};
}

ShapeResult sizes_of(const prim::Tile& v, const ShapeOperands& in) {
  NPU_TRY(in.need(1));
  Sizes out = in.sizes(0);
  if (v.axis > out.size()) NPU_BAIL(fmt::runtime(messages::kPrimitiveTilePastSizes), v.axis, out.size());
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(v.axis), v.size);
  return UnlabeledShape{std::move(out)};
}

}  // namespace

base::Result<UnlabeledShape> PrimitiveOp::infer_output_shape(ShapeRefs inputs) const {
  const ShapeOperands operands(name(), inputs);
  return std::visit([&](const auto& v) { return sizes_of(v, operands); }, value);
}

std::optional<ir_common::ElementType> PrimitiveOp::binary_output_element_type(
    ElementTypeRefs inputs) const {
  using K = ir_common::ElementKind;
  const bool mul = is<prim::Mul>();
  if ((!mul && !is<prim::Sub>()) || inputs.size() < 2) return std::nullopt;
  const K kind = inputs[0].get().kind();
  if (inputs[1].get().kind() != kind) return std::nullopt;
  if (mul) {
    switch (kind) {
      case K::Bfloat16:
      case K::Float8e4m3:
      case K::Float8e5m2:
        return ir_common::ElementType(K::Float32);
      case K::RawInt4:
      case K::RawInt5:
      case K::RawInt8:
      case K::RawInt9:
        return ir_common::ElementType(K::RawInt32);
      default:
        return std::nullopt;
    }
  }
  if (kind == K::RawInt4) return ir_common::ElementType(K::RawInt5);
  if (kind == K::RawInt8) return ir_common::ElementType(K::RawInt9);
  return std::nullopt;
}

}  // namespace npu::ir
