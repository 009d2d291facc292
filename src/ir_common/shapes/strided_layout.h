#pragma once
// Helpers over the axis list of a strided layout (outermost axis first, an element offset
// beside it): contiguous layouts of tagged shapes and their relabelling, projection of a strided
// part onto a tensor's original layout, extents, offset walks, copying and filling tensor data
// between layouts, byte layouts, contiguity queries, and aligning the axis splits of shapes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "ir_common/axes/axis.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "utils/offset_iterator.h"

namespace npu::ir_common {

// ---- Contiguous layouts and tags ----

// Row-major strides (innermost 1), offset 0, the tagged shape's tags.
StridedShape to_contiguous_strided(const TaggedShape& shape);

// Replaces every tag, in order: from tags, from tagged axes, or from a map's axes (Label with the
// short name). "expected {} tag(s) but got {} tag(s)" (axes, sources) when the counts differ.
base::Result<StridedShape> with_tags(StridedShape shape, std::span<const AxisTag> tags);
base::Result<StridedShape> with_tags(StridedShape shape, std::span<const TagSize> axes);
base::Result<StridedShape> with_tags(StridedShape shape, const AxisSizeMap& map);

// ---- Projection onto an original layout ----

// Gives the axes of one strided part of a projection shape the memory strides of the tensor's
// original layout (its labels and strides): refines the part's axes at the original axes'
// boundaries, checks that each part axis meets at most one original axis of its label, sets
// broadcast strides to 0 and derives the others from the original axis each one overlaps.
// Fails with "cannot exactly div {} / {}" or "Intersection of each axis with original shape
// should be unique", leaving the part refined but without new strides in the latter case.
base::Status project_strided_part(std::vector<TagSizeStride>& part,
                                  std::span<const TagSizeStride> original);

// Projects the four strided parts of a projection shape onto the original layout, in the order
// cluster, partitioning, in-slice, tail; the first part that fails ends the call with its error
// (the parts before it stay projected).
base::Status project_axis(ProjectionShape& projection, std::span<const TagSizeStride> original);

// Whether an axis of size 2 or more in any of the four parts has a memory stride above the
// largest signed 32-bit value (what a sequencer stride holds); negative strides never do.
bool any_stride_exceeds_i32(const ProjectionShape& projection);

// ---- Extents and walks ----

// 1 + sum of stride * (size - 1); 1 for no axes. A negative stride stops the call.
std::uint64_t strided_extent(std::span<const TagSizeStride> axes);

// The element offsets of a layout (relative to its offset, last axis fastest) and its offset.
struct StridedWalk {
  std::unique_ptr<utils::OffsetIterator> offsets;
  std::uint64_t offset = 0;
};
StridedWalk strided_indexer(const StridedShape& shape);

// Copies the k-th element of the source layout into the k-th element of the destination layout
// (row-major), until either ends, a run of elements at a time. A layout with an axis of size 0
// holds no elements: nothing is copied. A run outside its data stops the call. Instantiated for
// element widths of 1, 2, 4 and 8 bytes.
template <class T>
void copy_strided(const StridedShape& source, std::span<const T> source_data,
                  const StridedShape& destination, std::span<T> destination_data);
// Writes `value` into every element of the layout, a run at a time; same rules as copy_strided.
template <class T>
void fill_strided(const StridedShape& layout, T value, std::span<T> data);

// ---- Byte layouts ----

void scale_strides(std::vector<TagSizeStride>& axes, std::int64_t factor);
// The element width in bits: 4 for RawInt4 and Int4, else 8 per byte (which stops for the
// other sub-byte types).
std::uint64_t element_width_bits(const ElementType& element_type);
// Every stride becomes width * stride / 8; returns the width in bits.
std::uint64_t strides_to_bytes(std::vector<TagSizeStride>& axes, const ElementType& element_type);
// Offset and strides in bytes; a sub-byte width packs the innermost axis into bytes (its
// size * width must be a multiple of 8), a wider one (a multiple of 8) appends an innermost axis
// of the element's bytes.
void to_byte_layout(StridedShape& shape, const ElementType& element_type);
void to_byte_layout(StridedShape& shape, std::uint64_t width_bits);

// ---- Contiguity ----

// Leading axes of size 1 aside, every axis's stride is the size times the stride of the axis
// inside it.
bool is_contiguous_chain(std::span<const TagSizeStride> axes);
// The axes in front of the contiguous innermost block (all of them when the innermost stride is
// not 1).
std::size_t count_outer_axes(std::span<const TagSizeStride> axes);
// The position after the last axis with a SparseLabelStride tag; 0 without one.
std::size_t sparse_prefix_len(std::span<const TagSizeStride> axes);
// (outer, inner): the inner list is the contiguous innermost run that grows outward while the
// next axis is chained to it and its stride is no multiple of `unit`.
std::pair<std::vector<TagSizeStride>, std::vector<TagSizeStride>> split_contiguous_tail(
    std::span<const TagSizeStride> axes, std::uint64_t unit);

// ---- Aligning splits ----

// A shape whose labelled axes can be split: a buffer shape (its four parts) or a tagged shape.
using SplitTarget = std::variant<BufferShape*, TaggedShape*>;

// Splits the labelled axes of every shape at the common split points of their label, axes that
// all shapes share left as they are, so that the shapes can be compared axis by axis. Fails with
// the points condition when a label's points do not nest.
base::Status align_splits(std::span<const SplitTarget> shapes);

}  // namespace npu::ir_common
