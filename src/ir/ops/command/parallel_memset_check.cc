// The rules a parallel memset must pass before it may write SRAM: each block lies on a real
// partitioning axis and a real in-slice or tail axis, inside the axes' sizes, and a tail block
// starts and ends on 8-byte boundaries.
#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

#include "base/check.h"
#include "base/checked.h"
#include "ir/ops/command/parallel_memset.h"
#include "ir_common/shapes/buffer_rules.h"

namespace npu::ir {

namespace {

// offset + size within limit; a sum beyond 64 bits is out of range too.
base::Status memset_range_within(const CommandParallelMemSetRange& range, std::uint64_t limit) {
  const std::optional<std::uint64_t> end = base::try_add(range.offset, range.size);
  if (!end || *end > limit) {
    NPU_BAIL("offset({}) + range length({})) <= size({})", range.offset, range.size, limit);
  }
  return {};
}

// The tail size rounded up to the alignment. A rounding beyond 64 bits saturates: no range end
// that fits in 64 bits can reach the true limit then, so the comparison stays exact.
base::Result<std::uint64_t> memset_tail_limit(const ir_common::BufferShape& shape) {
  if (shape.tail_shape_alignment == 0) {
    NPU_BAIL("ParallelMemSet on tail shape: tail_shape_alignment ({}) must be positive",
             shape.tail_shape_alignment);
  }
  const std::uint64_t size = ir_common::part_volume(shape.tail_shape);
  const std::uint64_t alignment = shape.tail_shape_alignment;
  const std::uint64_t remainder = size % alignment;
  if (remainder == 0) return size;
  return base::try_add(size, alignment - remainder)
      .value_or(std::numeric_limits<std::uint64_t>::max());
}

// Whole 64-bit words: count x bits is a multiple of 64. The product is taken modulo 2^64, which
// keeps its remainder modulo 64.
bool memset_whole_words(std::uint64_t count, std::uint64_t bits) {
  return base::wrapping_mul(count, bits) % 64 == 0;
}

}  // namespace

base::Status CommandParallelMemSet::verify() const {
  const std::size_t cluster = shape.cluster_shape.inner.size();
  const std::size_t partitioning = shape.partitioning_shape.inner.size();
  const std::size_t in_slice = shape.in_slice_shape.inner.size();
  const std::size_t tail = shape.tail_shape.inner.size();
  const std::size_t slice_begin = cluster + partitioning;
  const std::size_t tail_begin = slice_begin + in_slice;

  const std::size_t partitioning_index = partitioning_axis.inner;
  if (partitioning_index < cluster || partitioning_index >= slice_begin) {
    NPU_BAIL("partitioning_axis ({}) must be a partitioning axis", partitioning_index);
  }
  const auto* head = std::get_if<slice_end::Head>(&in_slice_axis.value);
  if (head != nullptr) {
    const std::size_t h = head->inner.inner;
    if (h < slice_begin || h >= tail_begin) {
      NPU_BAIL("in_slice_head_axis ({}) must be an in_slice_head axis", h);
    }
  } else {
    const std::size_t t = std::get<slice_end::Tail>(in_slice_axis.value).inner.inner;
    if (tail != 1) NPU_BAIL("when using ParallelMemSet on tail axis, tail should be unique");
    if (t != tail_begin) NPU_BAIL("in_slice_tail_axis ({}) must be an in_slice_tail axis", t);
  }

  const std::uint64_t partitioning_size = ir_common::axis_at(shape, partitioning_index)->size;
  for (const CommandParallelMemSetInner& entry : ranges) {
    NPU_TRY(memset_range_within(entry.partitioning_range, partitioning_size));
    if (head != nullptr) {
      NPU_TRY(memset_range_within(entry.in_slice_range,
                                  ir_common::axis_at(shape, head->inner.inner)->size));
      continue;
    }
    NPU_TRY(memset_range_within(entry.in_slice_range, NPU_TRY(memset_tail_limit(shape))));
    const std::uint64_t bits = element_type.codegen_size_in_bits();
    if (!memset_whole_words(entry.in_slice_range.offset, bits) ||
        !memset_whole_words(entry.in_slice_range.size, bits)) {
      NPU_BAIL("ParallelMemSet on tail shape: offset/size should be aligned to 8bytes");
    }
  }
  return {};
}

}  // namespace npu::ir
