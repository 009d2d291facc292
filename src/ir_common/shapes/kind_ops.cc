/*
 * Computes sizes, strides, extents and window output shapes for the shape kinds, and converts
 * their axes from one form to another. Row-major strides start in contiguous_strides, are narrowed
 * to signed values and reach both to_strided_part overloads through labelled_strided_part;
 * strided_extent likewise serves the static and the dynamic strided volume. Nothing is shared
 * between calls, and the functions build new values except for index, sort_axes_by_stride and
 * scale_tail, which work on the caller's object. Some bad input comes back as an error result,
 * while other broken preconditions stop the program through a panic, so callers must know which
 * kind they face.
 */
#include "ir_common/shapes/kind_ops.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "alu/shape_rules.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "base/panic.h"

namespace npu::ir_common {
namespace {

using base::wrapping_add;
using base::wrapping_mul;
using base::wrapping_sub;

[[noreturn]] void unwrap_none() { base::panic(std::string(base::panic_text::kUnwrapNone)); }

[[noreturn]] void negative_stride_conversion() {
  base::panic("called `Result::unwrap()` on an `Err` value: TryFromIntError(())");
}

// An empty list gives 1, so a shape without axes has volume 1, and a zero size gives 0.
std::uint64_t product(std::span<const std::uint64_t> sizes) {
  std::uint64_t n = 1;
  for (std::uint64_t s : sizes) n = wrapping_mul(n, s);
  return n;
}

// Compares in the map's stored order, so the same axes in another order do not match. The size
// test comes first because it keeps the iterator from running past the end of the list.
bool has_axes_exactly(const LabeledShape& shape, std::initializer_list<Axis> axes) {
  if (shape.axis_size_map.size() != axes.size()) return false;
  auto it = axes.begin();
  for (const auto& [axis, size] : shape.axis_size_map.inner) {
    if (axis != *it++) return false;
  }
  return true;
}

// Signed strides of a row-major layout; one beyond the signed range counts as negative.
std::vector<std::int64_t> signed_contiguous_strides(std::span<const std::uint64_t> sizes) {
  std::vector<std::int64_t> strides;
  for (std::uint64_t s : contiguous_strides(sizes)) {
    auto stride = base::try_narrow<std::int64_t>(s);
    if (!stride) base::panic("called `Result::unwrap()` on an `Err` value: Negative strides are not supported.");
    strides.push_back(*stride);
  }
  return strides;
}

}  // namespace

// The sizes are gathered first because each stride depends on the sizes to its right. Sizes 2, 3,
// 4 get strides 12, 4, 1, one per axis, so the index is valid for both lists. A stride that does
// not fit a signed 64-bit value stops the call.
AxesBase labelled_strided_part(std::vector<TagSize> axes) {
  std::vector<std::uint64_t> sizes;
  for (const TagSize& a : axes) sizes.push_back(a.size);
  std::vector<std::int64_t> strides = signed_contiguous_strides(sizes);
  AxesBase part;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    part.axes.push_back(to_tag_size_stride(axes[i], strides[i]));
  }
  return part;
}

// The map's order becomes the axis order, and so decides which axis is innermost once row-major
// strides are assigned.
std::vector<TagSize> labelled_axes(const LabeledShape& shape) {
  std::vector<TagSize> axes;
  for (const auto& [axis, size] : shape.axis_size_map.inner) axes.push_back(labelled_axis(axis, size));
  return axes;
}

std::vector<TagSize> position_labelled_axes(const UnlabeledShape& shape) {
  std::vector<TagSize> axes;
  for (std::size_t i = 0; i < shape.sizes.size(); ++i) {
    axes.push_back({AxisTag::label_stride(AxisTagLabel::from_index(i), 1), shape.sizes[i]});
  }
  return axes;
}

std::vector<std::uint64_t> contiguous_strides(std::span<const std::uint64_t> sizes) {
  std::vector<std::uint64_t> strides(sizes.size());
  std::uint64_t inner = 1;
  // Counts down with the decrement inside the test, so the unsigned index ends cleanly at 0 and an
  // empty list skips the loop. For sizes 2, 3, 4 the strides are set as 1, then 4, then 12. A zero
  // size makes every stride to its left 0.
  for (std::size_t i = sizes.size(); i-- > 0;) {
    strides[i] = inner;
    inner = wrapping_mul(inner, sizes[i]);
  }
  return strides;
}

std::optional<std::vector<std::uint64_t>> try_contiguous_strides(std::span<const std::uint64_t> sizes) {
  std::vector<std::uint64_t> strides(sizes.size());
  std::optional<std::uint64_t> inner = 1;
  for (std::size_t i = sizes.size(); i-- > 0;) {
    // The overflow is tested only when another stride needs the product. With sizes 2^63 and 2 the
    // strides are 2 and 1; the last product, 2^64, overflows but is not used, so the call still
    // succeeds.
    if (!inner) return std::nullopt;
    strides[i] = *inner;
    inner = base::try_mul(*inner, sizes[i]);
  }
  return strides;
}

std::uint64_t strided_extent(std::span<const TagSizeStride> axes, std::uint64_t offset) {
  // The extent is the last reachable index plus one. Sizes 2, 3 with strides 3, 1 and offset 0
  // give 1 + 3 + 2 = 6. Without axes the result is offset + 1.
  std::uint64_t extent = wrapping_add(offset, std::uint64_t{1});
  for (const TagSizeStride& a : axes) {
    // Leaves before size - 1 can wrap, and drops whatever was added up so far, offset included.
    if (a.size == 0) return 0;
    // The cast keeps a negative stride's two's complement bits, so the wrapping sum goes down:
    // size 3 with stride -2 lowers the extent by 4.
    extent = wrapping_add(extent, wrapping_mul(a.size - 1, static_cast<std::uint64_t>(a.stride)));
  }
  return extent;
}

std::vector<std::uint64_t> four_part_sizes(const std::array<const AxesBase*, 4>& parts) {
  std::vector<std::uint64_t> sizes;
  for (const AxesBase* part : parts) {
    for (const TagSizeStride& a : part->axes) sizes.push_back(a.size);
  }
  return sizes;
}

std::vector<std::uint64_t> buffer_shape_sizes(const BufferShape& shape) {
  std::vector<std::uint64_t> sizes;
  for (const TaggedShape* part : {&shape.cluster_shape, &shape.partitioning_shape,
                                  &shape.in_slice_shape, &shape.tail_shape}) {
    for (const TagSize& a : part->inner) sizes.push_back(a.size);
  }
  return sizes;
}

std::vector<SymExpr> sym_sizes(const DynamicStridedShape& shape) {
  std::vector<SymExpr> sizes;
  for (const DynamicAxisTagSizeStride& a : shape.axes) sizes.push_back(a.size);
  return sizes;
}

std::vector<std::uint64_t> non_negative_strides(std::span<const TagSizeStride> axes) {
  std::vector<std::uint64_t> strides;
  for (const TagSizeStride& a : axes) {
    // Zero passes, as a broadcast-like axis that does not move would have. The message differs
    // from that of unsigned_layout_strides, so the two are not interchangeable for a caller that
    // relies on the text.
    if (a.stride < 0) base::panic(fmt::format("Only supports stride >= 0, but got {}", a.stride));
    strides.push_back(static_cast<std::uint64_t>(a.stride));
  }
  return strides;
}

std::vector<std::uint64_t> unsigned_layout_strides(const std::array<const AxesBase*, 4>& parts) {
  std::vector<std::uint64_t> strides;
  for (const AxesBase* part : parts) {
    for (const TagSizeStride& a : part->axes) {
      // Stops with the integer conversion text instead of naming the stride. The result is flat
      // across the parts, so its positions line up with those of four_part_sizes.
      if (a.stride < 0) negative_stride_conversion();
      strides.push_back(static_cast<std::uint64_t>(a.stride));
    }
  }
  return strides;
}

TagSize labelled_axis(Axis axis, std::uint64_t size) {
  return {AxisTag::labelled(AxisTagLabel(short_name(axis))), size};
}

TagSize to_tag_size(const TagSizeStride& axis) { return {axis.tag, axis.size}; }

std::vector<TagSizeStride> untagged_strided_axes(std::span<const std::uint64_t> sizes,
                                                 std::span<const std::int64_t> strides) {
  std::vector<TagSizeStride> axes;
  // Lists of different lengths are accepted and the surplus entries of the longer one are dropped;
  // a caller that needs equal lengths must check beforehand.
  for (std::size_t i = 0; i < std::min(sizes.size(), strides.size()); ++i) {
    axes.push_back({AxisTag::none(), sizes[i], strides[i]});
  }
  return axes;
}

TagSizeStride to_tag_size_stride(const TagSize& axis, std::int64_t stride) {
  return {axis.tag, axis.size, stride};
}

std::vector<TagSize> axes_of_size_two(std::span<const AxisTag> tags) {
  std::vector<TagSize> axes;
  for (const AxisTag& t : tags) axes.push_back({t, 2});
  return axes;
}

std::vector<TagSize> concat_axes(std::span<const std::vector<TagSize>> lists) {
  std::vector<TagSize> axes;
  for (const auto& list : lists) axes.insert(axes.end(), list.begin(), list.end());
  return axes;
}

base::Result<std::uint64_t> width(const LabeledShape& shape) { return shape.axis_size_map.get(Axis::Width); }
base::Result<std::uint64_t> height(const LabeledShape& shape) { return shape.axis_size_map.get(Axis::Height); }
base::Result<std::uint64_t> batch(const LabeledShape& shape) { return shape.axis_size_map.get(Axis::Batch); }

bool is_ngchw(const LabeledShape& shape) {
  return has_axes_exactly(shape, {Axis::Batch, Axis::Group, Axis::Channel, Axis::Height, Axis::Width});
}
bool is_nhwgc(const LabeledShape& shape) {
  return has_axes_exactly(shape, {Axis::Batch, Axis::Height, Axis::Width, Axis::Group, Axis::Channel});
}
bool is_nhgcw(const LabeledShape& shape) {
  return has_axes_exactly(shape, {Axis::Batch, Axis::Height, Axis::Group, Axis::Channel, Axis::Width});
}

base::Result<LabeledShape> conv_output_shape(const LabeledShape& shape, std::uint64_t kernel_height,
                                             std::uint64_t kernel_width,
                                             std::uint64_t output_channels,
                                             std::uint64_t stride_height,
                                             std::uint64_t stride_width,
                                             const std::array<std::uint64_t, 4>& padding,
                                             std::uint64_t dilation_height,
                                             std::uint64_t dilation_width) {
  // Edits a copy while H and W are read from the input. A missing H or W returns an error, but a
  // missing C stops the program.
  LabeledShape out = shape;
  std::uint64_t h = NPU_TRY(shape.axis_size_map.get(Axis::Height));
  // Both H paddings are added before the window slides: a height of 224 with 3 and 3 enters as
  // 230. The first member of the returned pair is the size.
  out.axis_size_map.insert(
      Axis::Height, alu::sliding_window_output_size(wrapping_add(wrapping_add(h, padding[0]), padding[2]),
                                                    kernel_height, stride_height, dilation_height)
                        .first);
  std::uint64_t w = NPU_TRY(shape.axis_size_map.get(Axis::Width));
  out.axis_size_map.insert(
      Axis::Width, alu::sliding_window_output_size(wrapping_add(wrapping_add(w, padding[1]), padding[3]),
                                                   kernel_width, stride_width, dilation_width)
                       .first);
  out.axis_size_map.remove(Axis::Group);
  // Tested before the insert, which would otherwise add a channel axis to a shape that has none.
  if (!out.axis_size_map.find(Axis::Channel)) unwrap_none();
  out.axis_size_map.insert(Axis::Channel, output_channels);
  return out;
}

base::Result<LabeledShape> into_implicit_groups_shape(const LabeledShape& shape) {
  LabeledShape out = shape;
  // A missing group axis counts as one group, which leaves the channel size as it is. With G = 4
  // and C = 8 the channel axis becomes 32.
  std::uint64_t groups = shape.axis_size_map.find(Axis::Group).value_or(1);
  std::uint64_t channels = NPU_TRY(out.axis_size_map.get(Axis::Channel));
  out.axis_size_map.insert(Axis::Channel, wrapping_mul(groups, channels));
  out.axis_size_map.remove(Axis::Group);
  const AxisSet* order = nullptr;
  // The layout tests look at the input, because G has already been removed from the copy and each
  // of these layouts includes it.
  if (is_nhgcw(shape)) {
    order = &AxisSet::NHCW();
  } else if (is_nhwgc(shape)) {
    order = &AxisSet::NHWC();
  } else if (is_ngchw(shape)) {
    order = &AxisSet::NCHW();
  } else if (shape.axis_size_map.find(Axis::Group)) {
    // Reached with a group axis in some other layout. A shape without G passes by this branch,
    // keeps a null order and is returned with its axes as they were.
    NPU_BAIL("{} is not supported into_implicit_groups_shape", base::dbg(shape));
  }
  // Fixes the final axis order explicitly, so the result does not depend on the order that
  // removing G leaves behind.
  if (order != nullptr) NPU_TRY(out.axis_size_map.transpose(*order));
  return out;
}

AxesBase to_strided_part(const LabeledShape& shape) { return labelled_strided_part(labelled_axes(shape)); }

// The reference points into the shape's own vector, so writing through it changes the shape, and
// it is invalid once that vector reallocates.
std::uint64_t& index(UnlabeledShape& shape, std::uint8_t position) { return base::at(shape.sizes, position); }

std::uint64_t volume(const UnlabeledShape& shape) { return product(shape.sizes); }

std::vector<std::uint64_t> conv_output_shape(
    const UnlabeledShape& shape, std::span<const std::uint64_t> kernel,
    std::uint64_t output_channels, std::span<const std::uint64_t> strides,
    std::span<const std::pair<std::uint64_t, std::uint64_t>> padding,
    std::span<const std::uint64_t> dilations) {
  std::vector<std::uint64_t> sizes = shape.sizes;
  // Needs at least two sizes, since the checked access stops on a shorter shape. Position 0, the
  // batch, is left alone.
  base::at(sizes, 1) = output_channels;
  for (std::size_t i = 2; i < sizes.size(); ++i) {
    // Spatial position i uses entry i - 2 of each list, so size 2 goes with entry 0. A list with
    // too few entries stops the call, and surplus entries are not looked at.
    const auto& pad = base::at(padding, i - 2);
    std::uint64_t k = base::at(kernel, i - 2);
    std::uint64_t s = base::at(strides, i - 2);
    std::uint64_t d = base::at(dilations, i - 2);
    sizes[i] = alu::sliding_window_output_size(wrapping_add(wrapping_add(sizes[i], pad.first), pad.second),
                                               k, s, d)
                   .first;
  }
  return sizes;
}

std::uint64_t volume(const TaggedShape& shape) {
  std::uint64_t n = 1;
  for (const TagSize& a : shape.inner) n = wrapping_mul(n, a.size);
  return n;
}

// The result points into the shape and is null when no tag matches. It must not be used after the
// shape's axis list changes or the shape is destroyed.
const TagSize* find_axis(const TaggedShape& shape, const AxisTag& tag) {
  for (const TagSize& a : shape.inner) {
    if (a.tag == tag) return &a;
  }
  return nullptr;
}

TaggedShape without_unit_axes(const TaggedShape& shape) {
  TaggedShape out;
  for (const TagSize& a : shape.inner) {
    // This drops axes of size 0 as well as 1, so the volume can change: sizes 4, 0 become 4, and
    // the volume goes from 0 to 4.
    if (a.size > 1) out.inner.push_back(a);
  }
  return out;
}

AxesBase to_strided_part(const TaggedShape& shape) { return labelled_strided_part(shape.inner); }

// This is the extent in memory, not the number of elements. Sizes 2, 3 with strides 8, 1 and
// offset 0 give 1 + 8 + 2 = 11, although there are 6 elements.
std::uint64_t volume(const StridedShape& shape) { return strided_extent(shape.axes, shape.offset); }

// Sizes and strides are filled in step and keep the axis order, while the tags are lost. Run
// check_strides first where a negative stride should be an error result and not a stop.
SizesStrides to_sizes_strides(const StridedShape& shape) {
  SizesStrides out;
  for (const TagSizeStride& a : shape.axes) {
    if (a.stride < 0) negative_stride_conversion();
    out.sizes.push_back(a.size);
    out.strides.push_back(static_cast<std::uint64_t>(a.stride));
  }
  out.offset = shape.offset;
  return out;
}

// Strides and offset are lost, so the layout cannot be rebuilt from the result.
TaggedShape to_tagged(const StridedShape& shape) {
  TaggedShape out;
  for (const TagSizeStride& a : shape.axes) out.inner.push_back(to_tag_size(a));
  return out;
}

bool is_contiguous(const StridedShape& shape) {
  if (shape.offset != 0) return false;
  // Sizes 2, 3, 4 with strides 12, 4, 1 pass, as 12 = 3 * 4, 4 = 4 * 1 and 1 = 1 * 1. The first
  // axis's size plays no part, and a shape without axes passes when its offset is 0.
  for (std::size_t i = 0; i < shape.axes.size(); ++i) {
    std::int64_t next_size = 1;
    std::int64_t next_stride = 1;
    if (i + 1 < shape.axes.size()) {
      next_size = base::narrow<std::int64_t>(shape.axes[i + 1].size);
      next_stride = shape.axes[i + 1].stride;
    }
    std::int64_t stride = shape.axes[i].stride;
    // Axes of size 1 get no exemption: sizes 1, 4 with strides 1, 1 fail because the first stride
    // would have to be 4. A zero size after the first axis also fails, since it would require a
    // stride of 0.
    if (stride <= 0 || stride != wrapping_mul(next_size, next_stride)) return false;
  }
  return true;
}

void sort_axes_by_stride(std::vector<TagSizeStride>& axes) {
  // Stability matters because an axis of size 1 often shares its stride with a neighbour, and such
  // ties keep their given order. The comparison is signed, so negative strides go last.
  std::stable_sort(axes.begin(), axes.end(),
                   [](const TagSizeStride& a, const TagSizeStride& b) { return a.stride > b.stride; });
}

base::Status check_strides(const StridedShape& shape) {
  for (const TagSizeStride& a : shape.axes) {
    if (a.stride < 0) NPU_BAIL("Negative strides are not supported.");
  }
  return {};
}

// The size is resolved first, so its error is the one returned when both values are symbolic.
base::Result<TagSizeStride> to_static(const DynamicAxisTagSizeStride& axis) {
  std::int64_t size = NPU_TRY(axis.size.as_const());
  std::int64_t stride = NPU_TRY(axis.stride.as_const());
  return TagSizeStride{axis.tag, static_cast<std::uint64_t>(size), stride};
}

std::uint64_t volume(const DynamicStridedShape& shape) {
  std::vector<TagSizeStride> axes;
  for (const DynamicAxisTagSizeStride& a : shape.axes) {
    // All axes are resolved before the extent is computed, so a symbolic axis stops the call even
    // when another axis has size 0.
    auto axis = to_static(a);
    if (axis.is_error()) base::panic("DynamicStridedShape::volume() is called with non-static axes");
    axes.push_back(std::move(axis).value());
  }
  return strided_extent(axes, shape.offset);
}

// Builds the same sum as strided_extent in symbolic form. Sizes n, 4 with strides 4, 1 and offset
// 0 give (n - 1) * 4 + 3 + 0 + 1, which equals 4n.
SymExpr sym_volume(const DynamicStridedShape& shape) {
  // A constant zero anywhere settles the result, so this scan runs before any term is built. A
  // symbolic size is not known to be zero and goes into the formula.
  for (const DynamicAxisTagSizeStride& a : shape.axes) {
    auto size = a.size.as_const();
    if (size.has_value() && *size == 0) return SymExpr::constant(0);
  }
  SymExpr sum = SymExpr::constant(0);
  for (const DynamicAxisTagSizeStride& a : shape.axes) {
    SymExpr steps = SymExpr::new_binop(SymOp::Add, a.size, SymExpr::constant(-1));
    sum = SymExpr::new_binop(SymOp::Add, std::move(sum), SymExpr::new_binop(SymOp::Mul, std::move(steps), a.stride));
  }
  sum = SymExpr::new_binop(SymOp::Add, std::move(sum), SymExpr::constant(static_cast<std::int64_t>(shape.offset)));
  return SymExpr::new_binop(SymOp::Add, std::move(sum), SymExpr::constant(1));
}

base::Status scale_tail(BufferShape& shape, std::uint64_t factor, bool allow_round_up) {
  // The zero test has to precede the remainder below, which would otherwise divide by zero. All
  // the checks come before the first write, which is what leaves the shape unchanged on failure.
  if (factor == 0) NPU_BAIL("scale factor should be positive");
  if (shape.tail_shape_alignment % factor != 0) {
    NPU_BAIL("tail_shape_alignment {} should be multiple of scale factor {}", shape.tail_shape_alignment,
             factor);
  }
  if (shape.tail_shape.inner.empty()) {
    // Without a tail axis there is no size to divide. A factor of 1 is still accepted, and with
    // rounding allowed only the alignment is scaled.
    if (!allow_round_up && factor != 1) NPU_BAIL("tail shape axis should exist to scale down");
  } else {
    std::uint64_t& size = shape.tail_shape.inner.back().size;
    if (!allow_round_up && size % factor != 0) {
      NPU_BAIL("last_axis.size {} should be multiple of scale factor {}", size, factor);
    }
    // With alignment 64, last size 10 and factor 4, rounding gives size 3 and alignment 16;
    // without rounding the call has already failed, as 10 leaves a remainder of 2.
    size = base::div_ceil(size, factor);
  }
  shape.tail_shape_alignment /= factor;
  return {};
}

}  // namespace npu::ir_common
