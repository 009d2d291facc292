#pragma once
// The questions every caller asks of a TensorShape, whatever its kind: axis count, sizes,
// volumes, byte sizes, lookup by position or tag, memory layout, and the typed views of a kind's
// payload. Each is one dispatch over the kind. A kind that cannot answer either returns an error
// report naming the shape, or, where asking it is the caller's mistake, stops the call.
//
// Axis positions are 8-bit: a shape has at most 256 axes. Buffer-like kinds count their axes
// across the cluster, partitioning, in-slice and tail parts in that order; a split shape puts its
// split axes first; a multi-shape counts every axis of every class (a packed axis once) and
// addresses its leaf axes (packed axes replaced by the axes they pack).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "ir_common/axes/axis.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/element_type.h"

namespace npu::ir_common {

// ---- Counting and addressing ----

std::size_t ndim(const TensorShape& shape);
// The size of the axis at a position (a multi-shape: of the leaf axis there).
std::uint64_t index(const TensorShape& shape, std::uint8_t position);
std::uint64_t& index_mut(TensorShape& shape, std::uint8_t position);
// Sets every axis size in order; "invalid new sizes: self.ndim() ({}) != sizes.len() ({})"
// when the count differs, leaving the shape unchanged.
base::Status with_sizes(TensorShape& shape, std::span<const std::uint64_t> sizes);
base::Result<std::uint8_t> index_of_tag(const TensorShape& shape, const AxisTag& tag);
std::optional<std::uint64_t> size_of_tag(const TensorShape& shape, const AxisTag& tag);
base::Result<AxisSet> axis_set(const TensorShape& shape);
base::Result<std::uint8_t> axis_position(const TensorShape& shape, Axis axis);
// The tags of the axes in position order (kinds with tagged axes only).
std::vector<const AxisTag*> tags(const TensorShape& shape);
// Buffer and projection shapes: the position of the first in-slice or tail axis larger than 1.
base::Result<std::uint64_t> slice_major_axis_index(const TensorShape& shape);

// ---- Sizes, volumes and bytes ----

std::vector<std::uint64_t> sizes(const TensorShape& shape);
// As sizes, with the last axis of a buffer shape aligned up to its tail alignment.
std::vector<std::uint64_t> padded_sizes(const TensorShape& shape);
base::Result<std::vector<SymExpr>> to_sym_sizes(const TensorShape& shape);
// Element slots the shape occupies in its buffer.
std::uint64_t volume(const TensorShape& shape);
// Elements addressed: the product of the sizes for a strided shape, the volume otherwise.
std::uint64_t num_elements(const TensorShape& shape);
SymExpr sym_volume(const TensorShape& shape);
std::optional<std::uint64_t> in_slice_volume(const TensorShape& shape);
std::uint64_t size_in_bytes(const TensorShape& shape, const ElementType& element_type);
std::uint64_t memory_size_in_bytes(const TensorShape& shape, const ElementType& element_type);

// ---- Layouts ----

// One stride per axis in elements: a strided shape's own (negative ones stop the call), else the
// row-major strides of the padded sizes. A layout that check_buffer_layout refuses, or a padded
// stride beyond 64 bits, is reported: "the layout of {} has a stride or size beyond 64 bits".
base::Result<std::vector<std::uint64_t>> strides(const TensorShape& shape);
base::Result<std::optional<std::uint64_t>> stride(const TensorShape& shape, std::size_t position);
// The layout as a flat array view: sizes, strides, element offset of the first element; a
// layout beyond 64 bits is reported with the same text as by strides().
base::Result<SizesStrides> to_sizes_strides(const TensorShape& shape);
base::Result<AxesBase> to_axes_base(const TensorShape& shape);
bool is_contiguous(const TensorShape& shape);

// ---- Views and conversions ----

base::Result<const LabeledShape*> as_labeled(const TensorShape& shape);
base::Result<const UnlabeledShape*> as_unlabeled(const TensorShape& shape);
base::Result<const ProjectionShape*> as_projection(const TensorShape& shape);
base::Result<const StridedShape*> as_strided(const TensorShape& shape);
base::Result<StridedShape*> as_strided_mut(TensorShape& shape);
base::Result<const DynamicStridedShape*> as_dynamic_strided(const TensorShape& shape);
base::Result<DynamicStridedShape*> as_dynamic_strided_mut(TensorShape& shape);
base::Result<const BufferShape*> as_buffer(const TensorShape& shape);
base::Result<TaggedShape> to_tagged(const TensorShape& shape);
// Projection, buffer, split and multi-shapes; absent for the other kinds and for a multi-shape
// that has no buffer form.
std::optional<BufferShape> to_buffer_shape(const TensorShape& shape);
// Tagged and strided shapes as one InSlice class, a multi-shape as a marked copy, the kinds with
// a buffer form through it; absent otherwise.
std::optional<MultiShape> to_multi_shape(const TensorShape& shape);

// ---- Original forms ----

// Labelled, unlabelled, tagged and strided shapes as tagged axes; any other kind fails with
// "cannot convert into OriginalShape from {:#?}".
base::Result<std::vector<TagSize>> to_original_shape(const TensorShape& shape);
// The same axes with row-major strides (a strided shape: a copy).
base::Result<StridedShape> to_original_strided(const TensorShape& shape);

}  // namespace npu::ir_common
