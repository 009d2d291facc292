#pragma once
// Operations of the plain shape kinds (labelled, unlabelled, tagged, strided, dynamic strided)
// and the per-axis rules the TensorShape queries apply: sizes and strides of axis lists, and the
// conversions between the axis forms (map entry, tagged axis, strided axis). Size, stride and
// volume arithmetic wraps in 64 bits, as all shape arithmetic does.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/symbolic/sym_expr.h"

namespace npu::ir_common {

// ---- Sizes and strides of axis lists ----

// Row-major strides: the last 1, each other the product of the sizes after it; [] for [].
std::vector<std::uint64_t> contiguous_strides(std::span<const std::uint64_t> sizes);
// The same with checked products: none when a stride leaves 64 bits (the volume may).
std::optional<std::vector<std::uint64_t>> try_contiguous_strides(std::span<const std::uint64_t> sizes);
// The strided extent: 0 when a size is 0, else offset + 1 + sum of (size - 1) * stride.
std::uint64_t strided_extent(std::span<const TagSizeStride> axes, std::uint64_t offset);
// The sizes of the axes of the four strided parts, cluster first.
std::vector<std::uint64_t> four_part_sizes(const std::array<const AxesBase*, 4>& parts);
// The stored sizes of the four tagged parts of a buffer shape, none aligned.
std::vector<std::uint64_t> buffer_shape_sizes(const BufferShape& shape);
// A copy of every axis's symbolic size.
std::vector<SymExpr> sym_sizes(const DynamicStridedShape& shape);
// Each stride as unsigned; a negative one stops with "Only supports stride >= 0, but got {}".
std::vector<std::uint64_t> non_negative_strides(std::span<const TagSizeStride> axes);
// Every stride of the four parts as unsigned; a negative one stops with the failed integer
// conversion.
std::vector<std::uint64_t> unsigned_layout_strides(const std::array<const AxesBase*, 4>& parts);

// ---- Conversions between axis forms ----

// A map entry as the axis {Label short name, size}.
TagSize labelled_axis(Axis axis, std::uint64_t size);
// Drops the stride.
TagSize to_tag_size(const TagSizeStride& axis);
// {None, sizes[i], strides[i]} for every i below the shorter length.
std::vector<TagSizeStride> untagged_strided_axes(std::span<const std::uint64_t> sizes,
                                                 std::span<const std::int64_t> strides);
// Keeps tag and size; the caller sets the stride.
TagSizeStride to_tag_size_stride(const TagSize& axis, std::int64_t stride);
// Every tag as an axis of size 2.
std::vector<TagSize> axes_of_size_two(std::span<const AxisTag> tags);
// All axes of the lists, in order.
std::vector<TagSize> concat_axes(std::span<const std::vector<TagSize>> lists);
// The axes of a labelled shape in map order, tagged with the short names.
std::vector<TagSize> labelled_axes(const LabeledShape& shape);
// The sizes of an unlabelled shape, each tagged with its position as label.
std::vector<TagSize> position_labelled_axes(const UnlabeledShape& shape);
// The axes with row-major strides; base 0.
AxesBase labelled_strided_part(std::vector<TagSize> axes);

// ---- LabeledShape ----

// The size of W, H or N, or "axis {short name} does not exist.".
base::Result<std::uint64_t> width(const LabeledShape& shape);
base::Result<std::uint64_t> height(const LabeledShape& shape);
base::Result<std::uint64_t> batch(const LabeledShape& shape);
// Exactly the axes N G C H W / N H W G C / N H G C W, in that order.
bool is_ngchw(const LabeledShape& shape);
bool is_nhwgc(const LabeledShape& shape);
bool is_nhgcw(const LabeledShape& shape);
// Output shape of a window operation: H and W slide (padding values 1 and 3 pad H, 2 and 4 pad
// W), G goes, C becomes the output channels; the other axes keep their sizes and places.
base::Result<LabeledShape> conv_output_shape(const LabeledShape& shape, std::uint64_t kernel_height,
                                             std::uint64_t kernel_width,
                                             std::uint64_t output_channels,
                                             std::uint64_t stride_height,
                                             std::uint64_t stride_width,
                                             const std::array<std::uint64_t, 4>& padding,
                                             std::uint64_t dilation_height,
                                             std::uint64_t dilation_width);
// The group axis folded into the channel axis (N H G C W -> N H C W, N H W G C -> N H W C,
// N G C H W -> N C H W); other layouts with G fail.
base::Result<LabeledShape> into_implicit_groups_shape(const LabeledShape& shape);
// Sizes in map order with row-major strides, tagged with the short names; base 0.
AxesBase to_strided_part(const LabeledShape& shape);

// ---- UnlabeledShape ----

// The size at a position; past the end stops with the index-out-of-range message.
std::uint64_t& index(UnlabeledShape& shape, std::uint8_t position);
std::uint64_t volume(const UnlabeledShape& shape);
// Sizes laid out N, C, spatial...: C becomes the output channels, each spatial size slides.
std::vector<std::uint64_t> conv_output_shape(
    const UnlabeledShape& shape, std::span<const std::uint64_t> kernel,
    std::uint64_t output_channels, std::span<const std::uint64_t> strides,
    std::span<const std::pair<std::uint64_t, std::uint64_t>> padding,
    std::span<const std::uint64_t> dilations);

// ---- TaggedShape ----

std::uint64_t volume(const TaggedShape& shape);
// The first axis whose tag equals `tag`.
const TagSize* find_axis(const TaggedShape& shape, const AxisTag& tag);
// The axes of size above 1, in order.
TaggedShape without_unit_axes(const TaggedShape& shape);
AxesBase to_strided_part(const TaggedShape& shape);

// ---- StridedShape ----

struct SizesStrides {
  std::vector<std::uint64_t> sizes;
  std::vector<std::uint64_t> strides;
  std::uint64_t offset = 0;
  bool operator==(const SizesStrides&) const = default;
};

std::uint64_t volume(const StridedShape& shape);
// A negative stride stops the call (the failed integer conversion).
SizesStrides to_sizes_strides(const StridedShape& shape);
TaggedShape to_tagged(const StridedShape& shape);
// Offset 0 and each stride positive and equal to the next axis's size times its stride (the
// last compared with size 1, stride 1).
bool is_contiguous(const StridedShape& shape);
// Stable, largest stride first.
void sort_axes_by_stride(std::vector<TagSizeStride>& axes);
// "Negative strides are not supported." when a stride is negative.
base::Status check_strides(const StridedShape& shape);

// ---- DynamicStridedShape ----

// The constant size and stride, or "SymExpr is not a constant".
base::Result<TagSizeStride> to_static(const DynamicAxisTagSizeStride& axis);
// Stops with "DynamicStridedShape::volume() is called with non-static axes" for a symbolic axis.
std::uint64_t volume(const DynamicStridedShape& shape);
SymExpr sym_volume(const DynamicStridedShape& shape);

// ---- BufferShape ----

// Divides the tail by `factor`: the alignment, and the last tail axis's size (rounded up when
// `allow_round_up`). Fails, leaving the shape unchanged, for a zero factor, an alignment that is
// not a multiple of it, or a size (or missing tail) it cannot divide.
base::Status scale_tail(BufferShape& shape, std::uint64_t factor, bool allow_round_up);

}  // namespace npu::ir_common
