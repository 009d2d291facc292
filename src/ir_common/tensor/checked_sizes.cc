#include "ir_common/tensor/checked_sizes.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/tensor/messages.h"

namespace npu::ir_common {

namespace {

std::optional<std::uint64_t> checked_product(std::span<const std::uint64_t> sizes) {
  std::uint64_t n = 1;
  for (std::uint64_t s : sizes) {
    const std::optional<std::uint64_t> next = base::try_mul(n, s);
    if (!next) return std::nullopt;
    n = *next;
  }
  return n;
}

// offset + 1 + the sum of (size - 1) x stride, 0 when a size is 0, counted in 128 bits since
// strides may be negative; the extent must come out within 64 bits.
std::optional<std::uint64_t> checked_strided_extent(std::span<const TagSizeStride> axes,
                                                    __int128 offset) {
  __int128 extent = offset + 1;
  for (const TagSizeStride& a : axes) {
    if (a.size == 0) return 0;
    __int128 term = 0;
    if (__builtin_mul_overflow(static_cast<__int128>(a.size - 1), a.stride, &term) ||
        __builtin_add_overflow(extent, term, &extent)) {
      return std::nullopt;
    }
  }
  if (extent < 0 || extent > static_cast<__int128>(UINT64_MAX)) return std::nullopt;
  return static_cast<std::uint64_t>(extent);
}

base::Result<std::uint64_t> or_overflow(std::optional<std::uint64_t> count,
                                        const TensorShape& shape) {
  if (!count) NPU_BAIL("the volume of {} does not fit in 64 bits", shape);
  return *count;
}

base::Result<std::uint64_t> buffer_strided_volume(const BufferStridedShape& s,
                                                  const TensorShape& shape) {
  if (s.cluster_shape.base != 0 || s.partitioning_shape.base != 0 || s.tail_shape.base != 0 ||
      s.in_slice_shape.base < 0) {
    NPU_BAIL(
        "the bases of a BufferStridedShape lie outside its in-slice part: cluster {}, "
        "partitioning {}, in-slice {}, tail {}",
        s.cluster_shape.base, s.partitioning_shape.base, s.in_slice_shape.base, s.tail_shape.base);
  }
  std::vector<TagSizeStride> axes;
  for (const AxesBase* part : {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape,
                               &s.tail_shape}) {
    axes.insert(axes.end(), part->axes.begin(), part->axes.end());
  }
  return or_overflow(checked_strided_extent(axes, s.in_slice_shape.base), shape);
}

base::Result<std::uint64_t> dynamic_strided_volume(const DynamicStridedShape& s,
                                                   const TensorShape& shape) {
  std::vector<TagSizeStride> axes;
  for (const DynamicAxisTagSizeStride& a : s.axes) {
    base::Result<TagSizeStride> axis = to_static(a);
    if (axis.is_error()) NPU_BAIL("the volume of {} has symbolic axes", shape);
    axes.push_back(std::move(axis).value());
  }
  return or_overflow(checked_strided_extent(axes, s.offset), shape);
}

base::Result<std::uint64_t> split_volume(const SplitShape& s, const TensorShape& shape) {
  const std::optional<std::uint64_t> pieces = try_part_volume(s.split);
  const std::optional<std::uint64_t> inner = try_volume(s.inner);
  if (!pieces || !inner) return or_overflow(std::nullopt, shape);
  return or_overflow(base::try_mul(*pieces, *inner), shape);
}

// The product of every axis's valid size over all classes.
base::Result<std::uint64_t> multi_shape_volume(const MultiShape& s, const TensorShape& shape) {
  std::uint64_t n = 1;
  for (const auto& [axis_class, axes] : s.shape) {
    const base::Result<std::uint64_t> block = try_block_volume(axes);
    if (!block) NPU_BAIL("the volume of {} cannot be counted: {}", shape, block.error().message());
    const std::optional<std::uint64_t> next = base::try_mul(n, *block);
    if (!next) return or_overflow(std::nullopt, shape);
    n = *next;
  }
  return n;
}

// The bytes `v` elements occupy, as size_in_bytes counts them.
template <class Shape>
base::Result<std::uint64_t> bytes_of_volume(std::uint64_t v, const ElementType& element_type,
                                            const Shape& shape) {
  const ElementKind kind = element_type.kind();
  if (kind == ElementKind::RawInt4 || kind == ElementKind::Int4) return v / 2 + v % 2;
  const std::uint64_t element_bytes = NPU_TRY(element_type.try_size_in_bytes());
  const std::optional<std::uint64_t> bytes = base::try_mul(v, element_bytes);
  if (!bytes) {
    NPU_BAIL("the byte size of {} in {} does not fit in 64 bits", shape, element_type.name());
  }
  return *bytes;
}

constexpr std::uint64_t kMaxStride = std::numeric_limits<std::int64_t>::max();

// One axis further out in a layout: its stride is the product so far, which must stay below
// 2^63; `running` then takes the axis's size (none once that leaves 64 bits, which only matters
// if another axis follows).
bool next_stride_fits(std::optional<std::uint64_t>& running, std::uint64_t size) {
  if (!running || *running > kMaxStride) return false;
  running = base::try_mul(*running, size);
  return true;
}

// Whether the memory layout of a buffer shape (`to_buffer_strided`) has every stride below 2^63,
// its aligned tail and its padded last size within 64 bits; `running` ends as the layout's
// volume.
bool buffer_strides_fit(const BufferShape& s, std::optional<std::uint64_t>& running) {
  running = 1;
  for (auto axis = s.tail_shape.inner.rbegin(); axis != s.tail_shape.inner.rend(); ++axis) {
    if (!next_stride_fits(running, axis->size)) return false;
  }
  running = try_aligned_tail_volume(s);
  if (!running) return false;
  for (auto axis = s.in_slice_shape.inner.rbegin(); axis != s.in_slice_shape.inner.rend(); ++axis) {
    if (!next_stride_fits(running, axis->size)) return false;
  }
  for (const TaggedShape* part : {&s.partitioning_shape, &s.cluster_shape}) {
    for (auto axis = part->inner.rbegin(); axis != part->inner.rend(); ++axis) {
      if (axis->size > (std::uint64_t{1} << 63)) return false;
      if (!next_stride_fits(running, next_power_of_two(axis->size))) return false;
    }
  }
  // The padded sizes align the last tail axis up.
  return s.tail_shape.inner.empty() || s.tail_shape_alignment == 0 ||
         base::try_add(s.tail_shape.inner.back().size, s.tail_shape_alignment - 1).has_value();
}

}  // namespace

base::Status check_buffer_layout(const TensorShape& shape) {
  std::optional<std::uint64_t> running;
  bool fits = true;
  if (const auto* s = shape.get_if<BufferShape>()) fits = buffer_strides_fit(*s, running);
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    fits = buffer_strides_fit(to_buffer_shape(*s), running);
  }
  if (const auto* s = shape.get_if<SplitShape>()) {
    // The split axes continue row-major from the inner shape's volume.
    fits = buffer_strides_fit(s->inner, running);
    for (auto axis = s->split.inner.rbegin(); fits && axis != s->split.inner.rend(); ++axis) {
      fits = next_stride_fits(running, axis->size);
    }
  }
  if (!fits) NPU_BAIL(fmt::runtime(tensor_message::kLayoutBeyond64Bits), shape);
  return {};
}

base::Result<std::uint64_t> checked_buffer_size_in_bytes(const TensorShape& shape,
                                                         const ElementType& element_type) {
  const std::uint64_t v = NPU_TRY(checked_volume(shape));
  switch (element_type.kind()) {
    case ElementKind::RawInt4:
    case ElementKind::Int4: return v / 2 + v % 2;
    case ElementKind::RawInt5: return v;
    case ElementKind::RawInt9: {
      // Two bytes an element, as the calculation holds it.
      const std::optional<std::uint64_t> bytes = base::try_mul(v, std::uint64_t{2});
      if (!bytes) NPU_BAIL("the byte size of {} in raw_i9 does not fit in 64 bits", shape);
      return *bytes;
    }
    default: return bytes_of_volume(v, element_type, shape);
  }
}

base::Result<std::uint64_t> checked_volume(const TensorShape& shape) {
  if (const auto* s = shape.get_if<LabeledShape>()) {
    std::uint64_t n = 1;
    for (const auto& [axis, size] : s->axis_size_map.inner) {
      const std::optional<std::uint64_t> next = base::try_mul(n, size);
      if (!next) return or_overflow(std::nullopt, shape);
      n = *next;
    }
    return n;
  }
  if (const auto* s = shape.get_if<UnlabeledShape>()) {
    return or_overflow(checked_product(s->sizes), shape);
  }
  if (const auto* s = shape.get_if<DynamicShape>()) {
    const auto* determined = std::get_if<dynamic_shape::Determined>(&s->value);
    if (determined == nullptr) {
      return base::make_error("Undetermined DynamicShape does not have sizes.");
    }
    return or_overflow(checked_product(determined->sizes), shape);
  }
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    return or_overflow(try_volume(to_buffer_shape(*s)), shape);
  }
  if (const auto* s = shape.get_if<BufferShape>()) return or_overflow(try_volume(*s), shape);
  if (const auto* s = shape.get_if<TaggedShape>()) return or_overflow(try_part_volume(*s), shape);
  if (const auto* s = shape.get_if<StridedShape>()) {
    return or_overflow(checked_strided_extent(s->axes, s->offset), shape);
  }
  if (const auto* s = shape.get_if<DynamicStridedShape>()) return dynamic_strided_volume(*s, shape);
  if (const auto* s = shape.get_if<BufferStridedShape>()) return buffer_strided_volume(*s, shape);
  if (const auto* s = shape.get_if<MultiShape>()) return multi_shape_volume(*s, shape);
  if (const auto* s = shape.get_if<SplitShape>()) return split_volume(*s, shape);
  return std::uint64_t{1};  // a wrapped scalar
}

base::Result<std::optional<std::uint64_t>> checked_in_slice_volume(const TensorShape& shape) {
  if (const auto* s = shape.get_if<MultiShape>()) {
    const base::Result<std::uint64_t> v = try_in_slice_volume(*s);
    if (!v) NPU_BAIL("the in-slice volume of {} cannot be counted: {}", shape, v.error().message());
    return std::optional<std::uint64_t>(*v);
  }
  const BufferShape* buffer = shape.get_if<BufferShape>();
  std::optional<BufferShape> converted;
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    buffer = &converted.emplace(to_buffer_shape(*s));
  }
  if (buffer == nullptr) return std::optional<std::uint64_t>();
  const std::optional<std::uint64_t> v = try_slice_volume(*buffer);
  if (!v) NPU_BAIL("the in-slice volume of {} does not fit in 64 bits", shape);
  return std::optional<std::uint64_t>(*v);
}

base::Result<std::uint64_t> checked_size_in_bytes(const TensorShape& shape,
                                                  const ElementType& element_type) {
  return bytes_of_volume(NPU_TRY(checked_volume(shape)), element_type, shape);
}

base::Result<std::uint64_t> checked_size_in_bytes(const BufferShape& shape,
                                                  const ElementType& element_type) {
  const std::optional<std::uint64_t> v = try_volume(shape);
  if (!v) NPU_BAIL("the volume of {} does not fit in 64 bits", shape);
  return bytes_of_volume(*v, element_type, shape);
}

base::Result<std::uint64_t> checked_memory_size_in_bytes(const TensorShape& shape,
                                                         const ElementType& element_type) {
  const ElementKind kind = element_type.kind();
  if (kind == ElementKind::RawInt5) {
    const std::uint64_t v = NPU_TRY(checked_volume(shape));
    return v / 2 + v % 2;
  }
  if (kind == ElementKind::RawInt9) return checked_volume(shape);
  return checked_size_in_bytes(shape, element_type);
}

}  // namespace npu::ir_common
