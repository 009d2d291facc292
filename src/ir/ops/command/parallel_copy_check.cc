// The rules a parallel copy must pass before it may move SRAM data: real axes, matching input and
// output layouts, blocks inside both shapes, partition moves the hardware can make, and no block
// that overwrites its own source before reading it.
#include <fmt/format.h>

#include <bit>
#include <cstdint>
#include <optional>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "ir/ops/command/parallel_copy.h"
#include "ir_common/shapes/buffer_rules.h"

namespace npu::ir {

namespace {

using ir_common::BufferShape;

// The bounds of one range against the size of its axis in the source and the destination shape;
// a sum beyond 64 bits is out of bounds too.
base::Status copy_range_within(const CommandParallelCopyRange& range, std::uint64_t source_size,
                               std::uint64_t destination_size) {
  // The end is exclusive, so a range may finish exactly at the axis size: offset 2 with size 4
  // fits an axis of 6, offset 3 does not. An empty range passes at any offset up to the size
  // itself.
  const std::optional<std::uint64_t> source_end = base::try_add(range.source_offset, range.size);
  if (!source_end || *source_end > source_size) {
    NPU_BAIL("source offset({}) + size({})) <= source size({})", range.source_offset, range.size,
             source_size);
  }
  const std::optional<std::uint64_t> destination_end =
      base::try_add(range.destination_offset, range.size);
  if (!destination_end || *destination_end > destination_size) {
    NPU_BAIL("destination offset({}) + size({})) <= destination size({})", range.destination_offset,
             range.size, destination_size);
  }
  return {};
}

// In-slice volume x aligned tail volume as a signed number; none when it leaves that range.
std::optional<std::int64_t> copy_slice_volume(const BufferShape& shape) {
  // An empty value marks overflow and stays empty through the later steps.
  std::optional<std::uint64_t> volume = 1;
  for (const ir_common::TagSize& axis : shape.tail_shape.inner) {
    if (volume) volume = base::try_mul(*volume, axis.size);
  }
  const std::uint64_t alignment = shape.tail_shape_alignment;
  // The tail is padded as a whole before the in-slice axes multiply it: a tail of 5 aligned to 8
  // counts as 8, so in-slice sizes 3 and 4 give 96. An alignment of 0 skips the rounding, which
  // also avoids a remainder by zero.
  if (volume && alignment != 0 && *volume % alignment != 0) {
    volume = base::try_add(*volume, alignment - *volume % alignment);
  }
  for (const ir_common::TagSize& axis : shape.in_slice_shape.inner) {
    if (volume) volume = base::try_mul(*volume, axis.size);
  }
  if (!volume) return std::nullopt;
  return base::try_narrow<std::int64_t>(*volume);
}

// Checks blocks copied between one pair of shapes. It holds the shapes by reference, so they must
// outlive it, and both axis indices must already exist in them. `offset` counts elements and is
// read only when `check_overlap` is set.
struct CopyRangeCheck {
  const BufferShape& source;
  const BufferShape& destination;
  std::size_t partitioning_axis;
  std::size_t in_slice_axis;
  bool check_overlap;
  std::int64_t offset;

  // Bounds come first because the overlap sums further down rely on them.
  base::Status run(const ParallelCopyRanges& ranges) const {
    const CommandParallelCopyRange& partitions = ranges.partitioning_range;
    const CommandParallelCopyRange& positions = ranges.in_slice_range;
    NPU_TRY(copy_range_within(partitions, axis_size(source, partitioning_axis),
                              axis_size(destination, partitioning_axis)));
    NPU_TRY(copy_range_within(positions, axis_size(source, in_slice_axis),
                              axis_size(destination, in_slice_axis)));
    // The smaller offset is subtracted from the larger since both are unsigned. Moving from
    // partition 2 to 6 is a distance of 4 and passes; 2 to 5 is 3 and fails. Zero is not a power
    // of two, so it needs its own exemption.
    const std::uint64_t distance = partitions.destination_offset > partitions.source_offset
                                       ? partitions.destination_offset - partitions.source_offset
                                       : partitions.source_offset - partitions.destination_offset;
    if (distance != 0 && !std::has_single_bit(distance)) {
      NPU_BAIL(
          "partitioning range should be next power of two by HW constraint(source: {}, "
          "partitioning_range: {})",
          base::debug_string(source), base::debug_string(partitions));
    }
    if (!check_overlap) return {};
    // Both ends are within the axis sizes checked above, so the sums do not overflow.
    const bool partitions_overlap =
        partitions.source_offset + partitions.size > partitions.destination_offset &&
        partitions.destination_offset + partitions.size > partitions.source_offset;
    // Blocks in disjoint partitions cannot touch each other's data, whatever their in-slice
    // positions: partitions 0..4 and 4..8 are disjoint, 0..4 and 2..6 are not.
    if (!partitions_overlap) return {};
    return check_in_slice_order(ranges);
  }

  // The position must exist in the shape; `verify` establishes that before it builds a checker.
  static std::uint64_t axis_size(const BufferShape& shape, std::size_t position) {
    return ir_common::axis_at(shape, position)->size;
  }

  // The source block, moved back by the input's offset expressed in in_slice_axis steps, must
  // not start before the destination block and run into it: the copy would then overwrite source
  // data it has yet to read. The comparisons run in 128 bits, where they cannot overflow.
  base::Status check_in_slice_order(const ParallelCopyRanges& ranges) const {
    const std::optional<std::int64_t> volume = copy_slice_volume(source);
    const std::optional<std::int64_t> axis =
        base::try_narrow<std::int64_t>(axis_size(source, in_slice_axis));
    std::optional<std::int64_t> step;
    // A step is the slice volume divided by the axis size: 96 elements over an axis of 3 give 32.
    if (volume && axis && *axis != 0) step = base::exact_div(*volume, *axis);
    std::optional<std::int64_t> moved;
    // With a step of 32, an offset of 64 becomes 2 positions, while 40 is no whole number of steps
    // and is refused. A step of 0, caused by another axis of size 0, is refused too, even for
    // offset 0.
    if (step && *step != 0) moved = base::exact_div(offset, *step);
    if (!moved) {
      NPU_BAIL(
          "parallel copy command(source: {}, offset: {}, range: {}): the offset must be a "
          "whole number of in_slice_axis ({}) steps of the slice",
          base::debug_string(source), offset, ranges, in_slice_axis);
    }
    const CommandParallelCopyRange& positions = ranges.in_slice_range;
    // This can go below zero when the offset exceeds the source position, hence the signed type.
    const __int128 s = static_cast<__int128>(positions.source_offset) - *moved;
    const __int128 d = positions.destination_offset;
    const __int128 n = positions.size;
    // With 2 positions moved, source 5 becomes 3; for size 2 and destination 4 the blocks share
    // position 4, so the copy is refused. A source at or after the destination passes even when
    // the blocks overlap.
    if (s < d && s + n > d && d + n > s) {
      NPU_BAIL("unsafe parallel copy command(source: {}, dest: {}, offset: {}, range: {})",
               base::debug_string(source), base::debug_string(destination), offset, ranges);
    }
    return {};
  }
};

}  // namespace

base::Status CommandParallelCopy::verify(bool check_input_overlap,
                                         std::int64_t input_offset) const {
  // Axis indices run through the cluster, partitioning, in-slice and tail parts in that order.
  // With 1, 1 and 2 axes in the first three, the partitioning index is 1, the in-slice indices are
  // 2 and 3, and the tail starts at 4.
  const std::size_t cluster = input_shape.cluster_shape.inner.size();
  const std::size_t slice_begin = cluster + input_shape.partitioning_shape.inner.size();
  const std::size_t tail_begin = slice_begin + input_shape.in_slice_shape.inner.size();
  const std::size_t partitioning = partitioning_axis.inner;
  const std::size_t in_slice = in_slice_axis.inner;
  if (partitioning < cluster || partitioning >= slice_begin) {
    NPU_BAIL("partitioning_axis ({}) must be a partitioning axis", partitioning);
  }
  const std::size_t major = ir_common::slice_major_axis_index(input_shape);
  if (in_slice < slice_begin || in_slice >= tail_begin || in_slice > major) {
    NPU_BAIL(
        "in_slice_axis ({}) must be an in_slice_head axis && outer or equal to major axis ({})",
        in_slice, major);
  }

  const std::string input = base::debug_string(input_shape);
  const std::string output = base::debug_string(output_shape);
  const auto same_count = [](const ir_common::TaggedShape& a, const ir_common::TaggedShape& b) {
    return a.inner.size() == b.inner.size();
  };
  // Axis counts are compared part by part before any size, so that index k below exists in both
  // shapes and names an axis of the same part.
  if (!same_count(input_shape.cluster_shape, output_shape.cluster_shape)) {
    NPU_BAIL("input ({}) and output({}) should have same cluster dimension", input, output);
  }
  if (!same_count(input_shape.partitioning_shape, output_shape.partitioning_shape)) {
    NPU_BAIL("input ({}) and output({}) should have same partitioning dimension", input, output);
  }
  if (!same_count(input_shape.in_slice_shape, output_shape.in_slice_shape)) {
    NPU_BAIL("input ({}) and output({}) should have same in_slice dimension", input, output);
  }
  if (!same_count(input_shape.tail_shape, output_shape.tail_shape)) {
    NPU_BAIL("input ({}) and output({}) should have same tail dimension", input, output);
  }
  const std::size_t axes = ir_common::ndim(input_shape);
  for (std::size_t k = 0; k < axes; ++k) {
    // The copied axis may differ in size; each block is bounded against both shapes separately.
    if (k == in_slice) continue;
    if (ir_common::axis_at(input_shape, k)->size != ir_common::axis_at(output_shape, k)->size) {
      NPU_BAIL(
          "input ({}) and output({}) in_slice axes except in_slice_axis ({}) should have same "
          "size",
          input, output, in_slice);
    }
  }
  // Equal axis sizes do not imply equal padding, so the alignment is compared on its own.
  if (input_shape.tail_shape_alignment != output_shape.tail_shape_alignment) {
    NPU_BAIL("input ({}) and output({}) should have same alignment", input, output);
  }

  const CopyRangeCheck from_input{input_shape, output_shape,        partitioning,
                                  in_slice,    check_input_overlap, input_offset};
  NPU_TRY(from_input.run(range_from_input));
  // Source and destination are both the output here, so overlap is checked unconditionally and the
  // offset is 0.
  const CopyRangeCheck within_output{output_shape, output_shape, partitioning, in_slice, true, 0};
  // Each block is checked by itself, not against the other blocks; an empty list passes.
  for (const ParallelCopyRanges& ranges : ranges_from_output) NPU_TRY(within_output.run(ranges));
  return {};
}

}  // namespace npu::ir
