#include "ir_common/shapes/buffer_rules.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

#include "base/assert.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "config/global_config.h"
#include "ir_common/shapes/axis_split.h"
#include "ir_common/shapes/four_parts.h"
#include "ir_common/shapes/messages.h"
#include "ir_common/shapes/strided_layout.h"
#include "ir_common/types/signed_conversion.h"

namespace npu::ir_common {

namespace {

using base::wrapping_mul;

std::int64_t as_stride(std::uint64_t value) { return static_cast<std::int64_t>(value); }

// Row-major strides of the part, scaled by `scale` (wrapping).
std::vector<TagSizeStride> row_major(const TaggedShape& part, std::uint64_t scale) {
  std::vector<TagSizeStride> axes(part.inner.size());
  std::uint64_t stride = scale;
  for (std::size_t i = part.inner.size(); i-- > 0;) {
    axes[i] = {part.inner[i].tag, part.inner[i].size, as_stride(stride)};
    stride = wrapping_mul(stride, part.inner[i].size);
  }
  return axes;
}

// Strides of the memory layout: tail row-major; in-slice continuing from the aligned tail
// volume; partitioning, then cluster continuing with sizes rounded up to powers of two.
std::array<AxesBase, 4> memory_layout(const BufferShape& shape) {
  std::array<AxesBase, 4> parts;
  parts[3].axes = row_major(shape.tail_shape, 1);
  std::uint64_t running = aligned_tail_volume(shape);
  for (int p = 2; p >= 0; --p) {
    const TaggedShape& part = *four_parts(shape)[static_cast<std::size_t>(p)];
    std::vector<TagSizeStride>& axes = parts[static_cast<std::size_t>(p)].axes;
    axes.resize(part.inner.size());
    for (std::size_t i = part.inner.size(); i-- > 0;) {
      axes[i] = {part.inner[i].tag, part.inner[i].size, as_stride(running)};
      std::uint64_t size = part.inner[i].size;
      running = wrapping_mul(running, p == 2 ? size : next_power_of_two(size));
    }
  }
  return parts;
}

// Whether the tail volume is a whole number of alignments: an alignment of 0 rounds nothing, so
// every tail is whole.
bool tail_is_whole(const BufferShape& shape) {
  const std::optional<std::uint64_t> rest =
      base::try_rem(part_volume(shape.tail_shape), shape.tail_shape_alignment);
  return !rest || *rest == 0;
}

// The in-slice and tail axes with the strides of the slice layout, the in-slice ones continuing
// from `aligned_tail`.
std::vector<TagSizeStride> slice_layout(const BufferShape& shape, std::uint64_t aligned_tail) {
  std::vector<TagSizeStride> axes = row_major(shape.in_slice_shape, aligned_tail);
  std::vector<TagSizeStride> tail = row_major(shape.tail_shape, 1);
  axes.insert(axes.end(), tail.begin(), tail.end());
  return axes;
}

const std::vector<TagSize>& entries(const TaggedShape& part) { return part.inner; }
std::vector<TagSize>& entries(TaggedShape& part) { return part.inner; }
const std::vector<TagSizeStride>& entries(const AxesBase& part) { return part.axes; }
std::vector<TagSizeStride>& entries(AxesBase& part) { return part.axes; }

// The axis at a flat position across the parts, or null past the last one.
template <class Parts>
auto flat_axis(const Parts& parts, std::size_t position) -> decltype(&entries(*parts[0])[0]) {
  for (auto* part : parts) {
    auto& axes = entries(*part);
    if (position < axes.size()) return &axes[position];
    position -= axes.size();
  }
  return nullptr;
}

}  // namespace

std::uint64_t next_power_of_two(std::uint64_t n) {
  if (n < 2) return 1;
  // Above 2^63 no power of two fits: the rounding wraps to 0 like the rest of the arithmetic
  // (std::bit_ceil's result there is undefined).
  if (n > (std::uint64_t{1} << 63)) return 0;
  return std::bit_ceil(n);
}

std::uint64_t power_of_two_aligned_volume(const TaggedShape& part) {
  std::uint64_t v = 1;
  for (const TagSize& axis : part.inner) v = wrapping_mul(v, next_power_of_two(axis.size));
  return v;
}

std::uint64_t partitioning_volume(const BufferShape& shape) {
  return power_of_two_aligned_volume(shape.partitioning_shape);
}

std::uint64_t part_volume(const TaggedShape& part) {
  std::uint64_t v = 1;
  for (const TagSize& axis : part.inner) v = wrapping_mul(v, axis.size);
  return v;
}

std::uint64_t aligned_tail_volume(const BufferShape& shape) {
  std::uint64_t tail = part_volume(shape.tail_shape);
  if (shape.tail_shape_alignment == 0) return tail;
  return base::align_up(tail, shape.tail_shape_alignment);
}

std::uint64_t volume(const BufferShape& shape) {
  return wrapping_mul(wrapping_mul(power_of_two_aligned_volume(shape.cluster_shape),
                                   partitioning_volume(shape)),
                      slice_volume(shape));
}

std::uint64_t size_in_bytes(const BufferShape& shape, const ElementType& element_type) {
  ElementKind kind = element_type.kind();
  if (kind == ElementKind::RawInt4 || kind == ElementKind::Int4) {
    return base::wrapping_add(volume(shape), std::uint64_t{1}) / 2;
  }
  return wrapping_mul(volume(shape), static_cast<std::uint64_t>(element_type.size_in_bytes()));
}

std::uint64_t slice_volume(const BufferShape& shape) {
  return wrapping_mul(part_volume(shape.in_slice_shape), aligned_tail_volume(shape));
}

std::optional<std::uint64_t> try_part_volume(const TaggedShape& part) {
  std::uint64_t v = 1;
  for (const TagSize& axis : part.inner) {
    const std::optional<std::uint64_t> next = base::try_mul(v, axis.size);
    if (!next) return std::nullopt;
    v = *next;
  }
  return v;
}

std::optional<std::uint64_t> try_power_of_two_aligned_volume(const TaggedShape& part) {
  std::uint64_t v = 1;
  for (const TagSize& axis : part.inner) {
    if (axis.size > (std::uint64_t{1} << 63)) return std::nullopt;
    const std::optional<std::uint64_t> next = base::try_mul(v, next_power_of_two(axis.size));
    if (!next) return std::nullopt;
    v = *next;
  }
  return v;
}

std::optional<std::uint64_t> try_aligned_tail_volume(const BufferShape& shape) {
  const std::optional<std::uint64_t> tail = try_part_volume(shape.tail_shape);
  if (!tail || shape.tail_shape_alignment == 0) return tail;
  const std::optional<std::uint64_t> raised = base::try_add(*tail, shape.tail_shape_alignment - 1);
  if (!raised) return std::nullopt;
  return *raised - *raised % shape.tail_shape_alignment;
}

std::optional<std::uint64_t> try_slice_volume(const BufferShape& shape) {
  const std::optional<std::uint64_t> in_slice = try_part_volume(shape.in_slice_shape);
  const std::optional<std::uint64_t> tail = try_aligned_tail_volume(shape);
  if (!in_slice || !tail) return std::nullopt;
  return base::try_mul(*in_slice, *tail);
}

std::optional<std::uint64_t> try_volume(const BufferShape& shape) {
  const std::optional<std::uint64_t> clusters =
      try_power_of_two_aligned_volume(shape.cluster_shape);
  const std::optional<std::uint64_t> partitions =
      try_power_of_two_aligned_volume(shape.partitioning_shape);
  const std::optional<std::uint64_t> slice = try_slice_volume(shape);
  if (!clusters || !partitions || !slice) return std::nullopt;
  const std::optional<std::uint64_t> outer = base::try_mul(*clusters, *partitions);
  if (!outer) return std::nullopt;
  return base::try_mul(*outer, *slice);
}

std::size_t ndim(const BufferShape& shape) {
  std::size_t n = 0;
  for (const TaggedShape* part : four_parts(shape)) n += part->inner.size();
  return n;
}

std::vector<const TagSize*> axes_of(const BufferShape& shape) {
  std::vector<const TagSize*> axes;
  for (const TaggedShape* part : four_parts(shape)) {
    for (const TagSize& axis : part->inner) axes.push_back(&axis);
  }
  return axes;
}

std::vector<TagSize> slice_axes(const BufferShape& shape) {
  std::vector<TagSize> axes = shape.in_slice_shape.inner;
  axes.insert(axes.end(), shape.tail_shape.inner.begin(), shape.tail_shape.inner.end());
  return axes;
}

const TagSize* axis_at(const BufferShape& shape, std::size_t position) {
  return flat_axis(four_parts(shape), position);
}
TagSize* axis_at(BufferShape& shape, std::size_t position) {
  return flat_axis(four_parts(shape), position);
}

const TagSize& axis_or_stop(const BufferShape& shape, std::size_t position) {
  const TagSize* axis = axis_at(shape, position);
  if (axis == nullptr) base::panic(std::string(base::panic_text::kUnwrapNone));
  return *axis;
}

const TagSize* axis_by_tag(const BufferShape& shape, const AxisTag& tag) {
  for (const TagSize* axis : axes_of(shape)) {
    if (axis->tag == tag) return axis;
  }
  return nullptr;
}

std::size_t slice_major_axis_index(const BufferShape& shape) {
  const std::size_t outer = shape.cluster_shape.inner.size() + shape.partitioning_shape.inner.size();
  std::vector<TagSize> slice = slice_axes(shape);
  for (std::size_t i = 0; i < slice.size(); ++i) {
    if (slice[i].size > 1) return outer + i;
  }
  return ndim(shape);
}

base::Status verify_cluster_shape(const BufferShape& shape) {
  const config::Config& config = config::global_config();
  std::uint64_t clusters = power_of_two_aligned_volume(shape.cluster_shape);
  if (clusters != config.num_clusters) {
    NPU_BAIL(
        "self.cluster_shape.power_of_two_aligned_volume() ({}) != "
        "config::global_config().num_clusters() ({})",
        clusters, config.num_clusters);
  }
  std::uint64_t partitions = partitioning_volume(shape);
  if (partitions != config.num_slices) {
    NPU_BAIL(
        "invalid partitioning shape volume: self.partitioning_volume() ({}) != "
        "config::global_config().num_slices() ({})",
        partitions, config.num_slices);
  }
  return {};
}

std::vector<TagSize> cluster_dummy_axes(bool broadcast) {
  std::uint64_t clusters = config::global_config().num_clusters;
  if (clusters == 1) return {};
  return {TagSize{broadcast ? AxisTag::broadcast() : AxisTag::label_stride("cluster_dummy", 1),
                  clusters}};
}

base::Result<BufferShape> new_buffer_shape(TaggedShape partitioning_shape,
                                           TaggedShape in_slice_shape, TaggedShape tail_shape,
                                           std::uint64_t tail_shape_alignment) {
  BufferShape shape;
  shape.cluster_shape.inner = cluster_dummy_axes(false);
  shape.partitioning_shape = std::move(partitioning_shape);
  shape.in_slice_shape = std::move(in_slice_shape);
  shape.tail_shape = std::move(tail_shape);
  shape.tail_shape_alignment = tail_shape_alignment;
  base::Status verified = verify_cluster_shape(shape);
  if (verified.is_error()) return std::move(verified).error().context(base::debug_string(shape));
  return shape;
}

AxesBase to_strided_part(const BufferShape& shape) {
  std::uint64_t tail = aligned_tail_volume(shape);
  std::uint64_t slice = wrapping_mul(part_volume(shape.in_slice_shape), tail);
  TaggedShape outer = shape.cluster_shape;
  outer.inner.insert(outer.inner.end(), shape.partitioning_shape.inner.begin(),
                     shape.partitioning_shape.inner.end());
  AxesBase part{row_major(outer, slice), 0};
  std::vector<TagSizeStride> in_slice = row_major(shape.in_slice_shape, tail);
  std::vector<TagSizeStride> tail_axes = row_major(shape.tail_shape, 1);
  part.axes.insert(part.axes.end(), in_slice.begin(), in_slice.end());
  part.axes.insert(part.axes.end(), tail_axes.begin(), tail_axes.end());
  return part;
}

std::vector<TagSizeStride> strided_axes(const BufferShape& shape) {
  return to_strided_part(shape).axes;
}

BufferStridedShape to_buffer_strided(const BufferShape& shape) {
  std::array<AxesBase, 4> parts = memory_layout(shape);
  return BufferStridedShape{std::move(parts[0]), std::move(parts[1]), std::move(parts[2]),
                            std::move(parts[3]), shape.tail_shape_alignment};
}

std::vector<TagSizeStride> slice_strided_axes(const BufferShape& shape) {
  return slice_layout(shape, aligned_tail_volume(shape));
}

base::Result<std::pair<std::uint64_t, std::uint64_t>> slice_axis_size_stride(
    const BufferShape& shape, const AxisSelector& selector) {
  // The shape may be a record's: a tail whose rounding leaves 64 bits is reported.
  const std::optional<std::uint64_t> aligned_tail = try_aligned_tail_volume(shape);
  if (!aligned_tail) NPU_BAIL(shapes_messages::kAlignedTailOverflow, shape);
  std::vector<TagSizeStride> axes = slice_layout(shape, *aligned_tail);
  std::optional<std::size_t> position = selector.resolve(std::span<const TagSizeStride>(axes));
  if (!position) NPU_BAIL("invalid axis");
  NPU_ASSERT_TEXT(*position < axes.size(), "selector names an axis, not the end of the list");
  const TagSizeStride& axis = axes[*position];
  return std::pair{axis.size, static_cast<std::uint64_t>(axis.stride)};
}

namespace {
SizesStrides flat_view(const std::vector<TagSizeStride>& axes, std::uint64_t offset) {
  SizesStrides view;
  view.offset = offset;
  for (const TagSizeStride& axis : axes) {
    view.sizes.push_back(axis.size);
    view.strides.push_back(to_unsigned_or_stop(axis.stride));
  }
  return view;
}
std::vector<TagSizeStride> concatenated(const std::array<AxesBase, 4>& parts) {
  std::vector<TagSizeStride> axes;
  for (const AxesBase& part : parts) axes.insert(axes.end(), part.axes.begin(), part.axes.end());
  return axes;
}
}  // namespace

SizesStrides to_sizes_strides(const BufferShape& shape) {
  return flat_view(concatenated(memory_layout(shape)), 0);
}

SizesStrides to_sizes_strides(const ProjectionShape& shape) {
  return to_sizes_strides(to_buffer_shape(shape));
}

SizesStrides to_sizes_strides(const SplitShape& shape) { return flat_view(strided_axes(shape), 0); }

SizesStrides to_sizes_strides(const BufferStridedShape& shape) {
  std::vector<TagSizeStride> axes;
  for (const AxesBase* part : four_parts(shape)) {
    axes.insert(axes.end(), part->axes.begin(), part->axes.end());
  }
  return flat_view(axes, offset(shape));
}

void scale_tail_up(BufferShape& shape, std::uint64_t factor) {
  if (shape.tail_shape.inner.empty()) {
    shape.tail_shape.inner.push_back({AxisTag::label_stride("last", 1), factor});
  } else {
    TagSize& last = shape.tail_shape.inner.back();
    last.size = wrapping_mul(last.size, factor);
  }
  shape.tail_shape_alignment = wrapping_mul(shape.tail_shape_alignment, factor);
}

void flatten_tail(BufferShape& shape) {
  if (shape.tail_shape.inner.size() == 1) return;
  shape.tail_shape.inner = {TagSize{AxisTag::none(), part_volume(shape.tail_shape)}};
}

void flatten_tail_aligned(BufferShape& shape) {
  std::uint64_t size = aligned_tail_volume(shape);
  if (shape.tail_shape.inner.size() == 1) {
    shape.tail_shape.inner.front().size = size;
  } else {
    shape.tail_shape.inner = {TagSize{AxisTag::none(), size}};
  }
}

base::Status realign_tail(BufferShape& shape, std::uint64_t alignment) {
  // Each round only moves axes between the in-slice part and the tail, so the shape settles
  // within a few rounds; the bound keeps a pathological shape from looping. An alignment of 0,
  // old or new, rounds nothing: every stride is a whole number of it.
  const BufferShape original = shape;
  for (std::size_t round = 0; round <= ndim(original) + 2; ++round) {
    const BufferShape before = shape;
    const std::optional<std::uint64_t> aligned_tail = try_aligned_tail_volume(shape);
    if (!aligned_tail) {
      shape = original;
      NPU_BAIL(shapes_messages::kAlignedTailOverflow, before);
    }
    std::vector<TagSizeStride> axes = slice_layout(shape, *aligned_tail);
    if (tail_is_whole(shape)) {
      shape.in_slice_shape.inner.clear();
      shape.tail_shape.inner.clear();
      for (const TagSizeStride& axis : axes) {
        const std::optional<std::uint64_t> rest =
            base::try_rem(static_cast<std::uint64_t>(axis.stride), alignment);
        const bool in_slice = !rest || *rest == 0;
        (in_slice ? shape.in_slice_shape : shape.tail_shape).inner.push_back({axis.tag, axis.size});
      }
    }
    shape.tail_shape_alignment = alignment;
    if (shape == before) return {};
  }
  return {};
}

void simplify(BufferShape& shape) {
  for (TaggedShape* part : four_parts(shape)) fuse_contiguous_axes(part->inner);
  if (!tail_is_whole(shape)) return;
  std::vector<TagSize>& in_slice = shape.in_slice_shape.inner;
  std::vector<TagSize>& tail = shape.tail_shape.inner;
  while (!in_slice.empty() && !tail.empty() && can_fuse(in_slice.back(), tail.front())) {
    tail.front().size = wrapping_mul(tail.front().size, in_slice.back().size);
    in_slice.pop_back();
  }
}

BufferShape simplified(BufferShape shape) {
  simplify(shape);
  return shape;
}

base::Status binarize_partitioning(BufferShape& shape) {
  std::vector<TagSize>& axes = shape.partitioning_shape.inner;
  for (const TagSize& axis : axes) {
    if (axis.size < 2 || !std::has_single_bit(axis.size)) {
      NPU_BAIL("all the axes should have power-of-two size");
    }
  }
  std::vector<TagSize> bits;
  for (const TagSize& axis : axes) {
    for (AxisTag& tag : bit_axis_tags(axis)) bits.push_back({std::move(tag), 2});
  }
  axes = std::move(bits);
  return {};
}

base::Result<bool> same_slice_axes(const BufferShape& a, const BufferShape& b) {
  // The shapes may be records': a tail whose rounding leaves 64 bits is reported.
  const std::optional<std::uint64_t> tail_a = try_aligned_tail_volume(a);
  if (!tail_a) NPU_BAIL(shapes_messages::kAlignedTailOverflow, a);
  const std::optional<std::uint64_t> tail_b = try_aligned_tail_volume(b);
  if (!tail_b) NPU_BAIL(shapes_messages::kAlignedTailOverflow, b);
  BufferShape x = a;
  BufferShape y = b;
  if (*tail_a == *tail_b) x.tail_shape = y.tail_shape;
  std::array<SplitTarget, 2> shapes{&x, &y};
  NPU_TRY(align_splits(shapes));
  auto significant = [](const TaggedShape& part) {
    std::vector<TagSize> axes;
    for (const TagSize& axis : part.inner) {
      if (axis.size > 1) axes.push_back(axis);
    }
    std::stable_sort(axes.begin(), axes.end(), [](const TagSize& l, const TagSize& r) {
      if (auto c = l.tag <=> r.tag; c != 0) return c < 0;
      return l.size < r.size;
    });
    return axes;
  };
  return significant(x.in_slice_shape) == significant(y.in_slice_shape);
}

std::vector<TagSize> split_entries(const BufferShape& shape) {
  std::vector<TagSize> entries;
  for (const TaggedShape* part : four_parts(shape)) {
    entries.insert(entries.end(), part->inner.begin(), part->inner.end());
  }
  return entries;
}

std::vector<TagSize> split_entries(const TaggedShape& shape) { return shape.inner; }

void apply_split_entries(BufferShape& shape, std::span<const TagSize> entries) {
  for (TaggedShape* part : four_parts(shape)) refine(*part, entries);
}

void apply_split_entries(TaggedShape& shape, std::span<const TagSize> entries) {
  refine(shape, entries);
}

BufferShape to_buffer_shape(const ProjectionShape& shape) {
  auto tagged = [](const AxesBase& part) {
    TaggedShape out;
    out.inner.reserve(part.axes.size());
    for (const TagSizeStride& axis : part.axes) out.inner.push_back({axis.tag, axis.size});
    return out;
  };
  return BufferShape{tagged(shape.cluster_shape), tagged(shape.partitioning_shape),
                     tagged(shape.in_slice_shape), tagged(shape.tail_shape),
                     shape.tail_shape_alignment};
}

ProjectionShape to_projection(const BufferShape& shape) {
  std::array<AxesBase, 4> parts = memory_layout(shape);
  return ProjectionShape{std::move(parts[0]), std::move(parts[1]), std::move(parts[2]),
                         std::move(parts[3]), shape.tail_shape_alignment};
}

StridedShape to_strided(const ProjectionShape& shape) {
  StridedShape strided;
  for (const AxesBase* part : four_parts(shape)) {
    strided.axes.insert(strided.axes.end(), part->axes.begin(), part->axes.end());
  }
  return strided;
}

const TagSizeStride* axis_at(const ProjectionShape& shape, std::size_t position) {
  return flat_axis(four_parts(shape), position);
}
TagSizeStride* axis_at(ProjectionShape& shape, std::size_t position) {
  return flat_axis(four_parts(shape), position);
}
const TagSizeStride* axis_at(const BufferStridedShape& shape, std::size_t position) {
  return flat_axis(four_parts(shape), position);
}

base::Result<const TagSizeStride*> first_in_slice_axis(const ProjectionShape& shape) {
  if (shape.in_slice_shape.axes.empty()) {
    NPU_BAIL("in-slice shape should have at least one axis (shape: {})", shape);
  }
  return &shape.in_slice_shape.axes.front();
}

base::Result<const TagSizeStride*> find_partitioning_axis(const ProjectionShape& shape,
                                                          const AxisTag& tag) {
  std::optional<std::uint64_t> stride = tag.stride_opt();
  if (!stride) base::panic(std::string(base::panic_text::kUnwrapNone));
  if (*stride != 1) NPU_BAIL("inner axis tag should have stride 1(tag: {})", tag);
  for (const TagSizeStride& axis : shape.partitioning_shape.axes) {
    if (AxisTag::label_eq(axis.tag, tag)) return &axis;
  }
  NPU_BAIL("shape should have outer axis at partitioning position (shape: {})", shape);
}

std::vector<TagSizeStride> strided_axes(const SplitShape& shape) {
  StridedShape split = to_contiguous_strided(shape.split);
  scale_strides(split.axes, as_stride(volume(shape.inner)));
  std::vector<TagSizeStride> inner = strided_axes(shape.inner);
  split.axes.insert(split.axes.end(), inner.begin(), inner.end());
  return split.axes;
}

BufferShape to_buffer_shape(const SplitShape& shape, bool merge_split) {
  BufferShape buffer = shape.inner;
  if (merge_split) {
    std::vector<TagSize>& in_slice = buffer.in_slice_shape.inner;
    in_slice.insert(in_slice.begin(), shape.split.inner.begin(), shape.split.inner.end());
  }
  return buffer;
}

std::uint64_t offset(const BufferStridedShape& shape) {
  NPU_ASSERT_EQ(shape.cluster_shape.base, std::int64_t{0});
  NPU_ASSERT_EQ(shape.partitioning_shape.base, std::int64_t{0});
  NPU_ASSERT_EQ(shape.tail_shape.base, std::int64_t{0});
  return to_unsigned_or_stop(shape.in_slice_shape.base);
}

std::uint64_t volume(const BufferStridedShape& shape) {
  std::uint64_t v = base::wrapping_add(std::uint64_t{1}, offset(shape));
  for (const AxesBase* part : four_parts(shape)) {
    for (const TagSizeStride& axis : part->axes) {
      v = base::wrapping_add(v, wrapping_mul(axis.size - 1, static_cast<std::uint64_t>(axis.stride)));
    }
  }
  return v;
}

}  // namespace npu::ir_common
