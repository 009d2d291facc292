#pragma once
// Conversions between multi-shapes and the other shape kinds, and the flat views of a
// multi-shape.
//
// A flat list of tagged axes becomes a multi-shape of one class; a buffer shape becomes the
// classes Cluster (dropped with at most one cluster), Partitioning and InSlice, its tail folded
// into the innermost InSlice axis. The way back gives a buffer shape (the tail found again from
// the inner end of InSlice by the tail alignment) or a tagged shape (a multi-shape of one
// class). The strided layout of a multi-shape is its projection onto itself.
//
// Unless `bare`, every converted axis (and every axis packed inside it) carries the anonymous
// outer marker.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

// ---- Into multi-shapes ----

// The classes in the given order, each normalised.
MultiShape from_class_lists(std::vector<std::pair<AxisClass, AxisList>> entries, bool bare);
// Reads the cluster count from the global configuration. A tail whose aligned volume leaves 64
// bits stops the call; try_from_buffer_shape refuses it with an error report instead, for a
// buffer shape read from a record.
MultiShape from_buffer_shape(const BufferShape& buffer, bool bare = true);
base::Result<MultiShape> try_from_buffer_shape(const BufferShape& buffer, bool bare = true);
MultiShape from_axes(std::vector<TagSize> axes, bool bare, AxisClass axis_class);
// A plain Orig axis of the tag's label and stride; the tag must carry a label.
MultiShapeAxis from_tag_size(const TagSize& tag_size);

// ---- Flat views ----

// The axes of the given classes (in the order of the list), every Pack replaced, recursively,
// by the axes it packs.
std::vector<const MultiShapeAxis*> leaf_axes(const MultiShape& shape,
                                             std::span<const AxisClass> classes);
// Leaf axes over every class of the shape in its order.
std::vector<const MultiShapeAxis*> leaf_axes(const MultiShape& shape);
// The leaf at a position; past the last leaf stops the call.
const MultiShapeAxis& leaf_axis(const MultiShape& shape, std::size_t position);

// The shape projected onto itself.
base::Result<SizesStrides> to_sizes_strides(const MultiShape& shape, bool exclude_rpad);

// ---- Out of multi-shapes ----

// Which size of an axis a tagged axis takes: the valid size, the data size, or the valid size
// for axes carrying no data (Dummy axes, Packs of nothing but Packs) and the data size for
// the others.
enum class SizeMode { Valid, Data, Mixed };
TagSize tag_size_from_axis(const MultiShapeAxis& axis, SizeMode mode);

base::Result<BufferShape> buffer_shape_from_multi_shape(MultiShape shape);
// The axes of the only class, by valid size.
base::Result<TaggedShape> tagged_shape_from_multi_shape(MultiShape shape);
// The stream (first) projected onto the memory (second).
base::Result<StridedShape> strided_shape_from_multi_shape_pair(const MultiShape& stream,
                                                               const MultiShape& memory);

// ---- Multi-shape axes ----

enum class TagSizeSource { ValidSize, Size, Mixed };
// The tagged axis that stands for a multi-shape axis: tag Broadcast for a non-target Tile axis,
// Dummy for a pack of nothing but empty packs, else the axis's label-stride tag; size its valid
// size, its data size, or (Mixed) the valid size for dummy axes and empty packs and the data size
// otherwise.
TagSize to_tag_size(const MultiShapeAxis& axis, TagSizeSource source);
// The valid size of every axis, class after class in the shape's order.
std::vector<std::uint64_t> multi_shape_valid_sizes(const MultiShape& shape);

}  // namespace npu::ir_common
