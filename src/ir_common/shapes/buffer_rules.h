#pragma once
// Rules of the buffer-like shapes. A buffer shape lays a tensor out as cluster x partitioning x
// in-slice x aligned tail, outermost first: the tail's volume is rounded up to
// `tail_shape_alignment` (0 means no rounding), and the memory layout of a buffer rounds each
// cluster and partitioning size up to a power of two, while its strided part
// (to_strided_part / strided_axes) uses the sizes as they are. A projection and a buffer-strided
// shape hold the same four parts with explicit strides; a split shape puts a split part in front
// of an inner buffer shape. A flat axis position counts across the parts in order.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/shapes/strided_axes.h"
#include "ir_common/types/element_type.h"

namespace npu::ir_common {

// ---- Volumes ----

// 1 below 2, else the smallest power of two not below n (0 for n beyond 2^63).
std::uint64_t next_power_of_two(std::uint64_t n);
// The product of the part's sizes, each rounded up to a power of two.
std::uint64_t power_of_two_aligned_volume(const TaggedShape& part);
std::uint64_t partitioning_volume(const BufferShape& shape);
// The product of the part's sizes; 1 for an empty part.
std::uint64_t part_volume(const TaggedShape& part);
// The tail volume rounded up to the alignment (not rounded for alignment 0).
std::uint64_t aligned_tail_volume(const BufferShape& shape);
// Cluster and partitioning volumes (power-of-two aligned) x in-slice volume x aligned tail.
std::uint64_t volume(const BufferShape& shape);
// (volume + 1) / 2 for RawInt4 and Int4, else volume x element bytes.
std::uint64_t size_in_bytes(const BufferShape& shape, const ElementType& element_type);
// In-slice volume x aligned tail volume.
std::uint64_t slice_volume(const BufferShape& shape);

// The same volumes counted with checked arithmetic, for shapes read from a record: nothing
// where a product or the tail's rounding leaves 64 bits.
std::optional<std::uint64_t> try_part_volume(const TaggedShape& part);
std::optional<std::uint64_t> try_power_of_two_aligned_volume(const TaggedShape& part);
std::optional<std::uint64_t> try_aligned_tail_volume(const BufferShape& shape);
std::optional<std::uint64_t> try_slice_volume(const BufferShape& shape);
std::optional<std::uint64_t> try_volume(const BufferShape& shape);

// ---- Axes ----

std::size_t ndim(const BufferShape& shape);
// All axes in flat order.
std::vector<const TagSize*> axes_of(const BufferShape& shape);
// Copies of the in-slice axes followed by the tail axes.
std::vector<TagSize> slice_axes(const BufferShape& shape);
// The axis at a flat position, or null past the last axis.
const TagSize* axis_at(const BufferShape& shape, std::size_t position);
TagSize* axis_at(BufferShape& shape, std::size_t position);
// As axis_at; a position past the last axis stops the call.
const TagSize& axis_or_stop(const BufferShape& shape, std::size_t position);
// The first axis in flat order whose tag equals `tag`, or null.
const TagSize* axis_by_tag(const BufferShape& shape, const AxisTag& tag);
// The flat position of the first in-slice or tail axis of size above 1; ndim when none.
std::size_t slice_major_axis_index(const BufferShape& shape);

// The cluster and partitioning volumes must match the configured clusters and slices.
base::Status verify_cluster_shape(const BufferShape& shape);
// The tagged axes that stand for the configured clusters: none for one cluster, else one axis of
// that size tagged Broadcast or LabelStride "cluster_dummy" stride 1.
std::vector<TagSize> cluster_dummy_axes(bool broadcast);
// A buffer shape of the given parts whose cluster part stands for the configured clusters
// (cluster_dummy_axes, not broadcast), checked with verify_cluster_shape; a failure carries the
// new shape's debug form as a context line.
base::Result<BufferShape> new_buffer_shape(TaggedShape partitioning_shape,
                                           TaggedShape in_slice_shape, TaggedShape tail_shape,
                                           std::uint64_t tail_shape_alignment);

// ---- Layouts ----

// The strided part with unrounded sizes: tail row-major, in-slice row-major times the aligned
// tail volume, cluster and partitioning together row-major times the slice volume; base 0.
AxesBase to_strided_part(const BufferShape& shape);
std::vector<TagSizeStride> strided_axes(const BufferShape& shape);
// The memory layout, cluster and partitioning sizes rounded up to powers of two; bases 0.
BufferStridedShape to_buffer_strided(const BufferShape& shape);
// The in-slice and tail axes with their strides, the in-slice ones continuing from the aligned
// tail volume (the plain tail volume for alignment 0).
std::vector<TagSizeStride> slice_strided_axes(const BufferShape& shape);
// (size, stride) of the selected in-slice or tail axis; "invalid axis" when it names none, and a
// report when the aligned tail volume leaves 64 bits. The selector End stops the call.
base::Result<std::pair<std::uint64_t, std::uint64_t>> slice_axis_size_stride(
    const BufferShape& shape, const AxisSelector& selector);

// Flat array views (sizes, unsigned strides, offset). Buffer and projection shapes take their
// memory layout (a projection's own strides and bases are not used); a split shape its strided
// axes; a buffer-strided shape its own parts and in-slice base. A negative stride stops the call.
SizesStrides to_sizes_strides(const BufferShape& shape);
SizesStrides to_sizes_strides(const ProjectionShape& shape);
SizesStrides to_sizes_strides(const SplitShape& shape);
SizesStrides to_sizes_strides(const BufferStridedShape& shape);

// ---- Tail and part rewrites (in place) ----

// The last tail axis times `factor` (an empty tail gains LabelStride "last" stride 1 of size
// `factor`), and the alignment times `factor`.
void scale_tail_up(BufferShape& shape, std::uint64_t factor);
// A tail of other than one axis becomes one None axis of the tail volume.
void flatten_tail(BufferShape& shape);
// The tail becomes one axis of the aligned tail volume (a single axis keeps its tag).
void flatten_tail_aligned(BufferShape& shape);
// Makes `alignment` the tail granule, keeping the element order: the axes whose slice stride is a
// multiple of it form the in-slice part, the others the tail; repeated until nothing changes.
// An alignment of 0, the shape's or the new one, rounds nothing (every stride is a multiple of
// it). A tail whose rounding leaves 64 bits is reported, the shape left as it was.
base::Status realign_tail(BufferShape& shape, std::uint64_t alignment);
// Fuses neighbouring axes that continue each other within each part, then the innermost
// in-slice axes into the tail while they continue it (the tail volume being aligned; any tail
// is, for alignment 0).
void simplify(BufferShape& shape);
BufferShape simplified(BufferShape shape);
// Every partitioning axis of size 2^k becomes k axes of size 2; "all the axes should have
// power-of-two size" (shape unchanged) when a size is not a power of two of at least 2.
base::Status binarize_partitioning(BufferShape& shape);
// Whether two buffer shapes hold the same in-slice axes once their splits are aligned (axes of
// size 0 and 1 aside, order ignored); a report when an aligned tail volume leaves 64 bits.
base::Result<bool> same_slice_axes(const BufferShape& a, const BufferShape& b);

// ---- Split entries ----

// The tagged entries of all parts, in order.
std::vector<TagSize> split_entries(const BufferShape& shape);
std::vector<TagSize> split_entries(const TaggedShape& shape);
// Refines every part by the entries.
void apply_split_entries(BufferShape& shape, std::span<const TagSize> entries);
void apply_split_entries(TaggedShape& shape, std::span<const TagSize> entries);

// ---- Projection shapes ----

// The four parts as tagged parts (strides and bases dropped), alignment kept.
BufferShape to_buffer_shape(const ProjectionShape& shape);
// The memory layout of a buffer shape as a projection shape.
ProjectionShape to_projection(const BufferShape& shape);
// All axes of the four parts in order (copies), offset 0; the bases do not enter.
StridedShape to_strided(const ProjectionShape& shape);
const TagSizeStride* axis_at(const ProjectionShape& shape, std::size_t position);
TagSizeStride* axis_at(ProjectionShape& shape, std::size_t position);
const TagSizeStride* axis_at(const BufferStridedShape& shape, std::size_t position);
// The first in-slice axis, or "in-slice shape should have at least one axis (shape: {})".
base::Result<const TagSizeStride*> first_in_slice_axis(const ProjectionShape& shape);
// The first partitioning axis matching a stride-1 label-stride tag; another tag kind stops the
// call, another stride fails.
base::Result<const TagSizeStride*> find_partitioning_axis(const ProjectionShape& shape,
                                                          const AxisTag& tag);

// ---- Split shapes ----

// The split part row-major times the inner buffer's volume, then the inner buffer's strided axes.
std::vector<TagSizeStride> strided_axes(const SplitShape& shape);
// A copy of the inner buffer; with `merge_split` the split axes lead its in-slice part.
BufferShape to_buffer_shape(const SplitShape& shape, bool merge_split);

// ---- Buffer-strided shapes ----

// The in-slice base; the other bases must be 0 and it must not be negative (else the call stops).
std::uint64_t offset(const BufferStridedShape& shape);
// 1 + offset + sum over all axes of (size - 1) * stride.
std::uint64_t volume(const BufferStridedShape& shape);

}  // namespace npu::ir_common
