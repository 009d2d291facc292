#pragma once
// A copy of blocks of tensor data between SRAM partitions and positions inside a slice: one block
// from the input tensor into the output, then further blocks inside the output.

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

// Indices along one axis, in the source shape and in the destination shape.
struct CommandParallelCopyRange {
  std::uint64_t source_offset = 0;
  std::uint64_t destination_offset = 0;
  std::uint64_t size = 0;

  bool operator==(const CommandParallelCopyRange&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using R = CommandParallelCopyRange;
    return record<R>("CommandParallelCopyRange", field("source_offset", &R::source_offset),
                     field("destination_offset", &R::destination_offset), field("size", &R::size));
  }
};

struct ParallelCopyRanges {
  CommandParallelCopyRange partitioning_range;
  CommandParallelCopyRange in_slice_range;

  bool operator==(const ParallelCopyRanges&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using R = ParallelCopyRanges;
    return record<R>("ParallelCopyRanges", field("partitioning_range", &R::partitioning_range),
                     field("in_slice_range", &R::in_slice_range));
  }
};
// "partitioning_range: (2..6) -> (0..4), in_slice_range: (0..1) -> (0..1)": each range from its
// source start to end, then from its destination start to end. Also the debug form, in both the
// compact and the alternate style.
void display(std::string& out, const ParallelCopyRanges& ranges);
void debug_fmt(base::DebugFormatter& f, const ParallelCopyRanges& ranges);

struct CommandParallelCopy {
  ir_common::BufferShape input_shape;
  ir_common::BufferShape output_shape;
  ir_common::ElementType element_type;
  ir_common::AxisIndex partitioning_axis;
  ir_common::AxisIndex in_slice_axis;
  // Carried for the hardware; nothing here reads it.
  std::uint32_t cluster_disable_bitmap = 0;
  // The block copied from the input into the output.
  ParallelCopyRanges range_from_input;
  // Blocks copied inside the output, in order.
  std::vector<ParallelCopyRanges> ranges_from_output;

  // The axes must be a partitioning axis and an in-slice axis not inside the input's major axis;
  // input and output must agree but for the size of in_slice_axis; every block must lie inside
  // both shapes, move partitions by 0 or a power of two and, where source and destination share
  // a buffer, never overwrite source data before it is read. `check_input_overlap` says that the
  // input lives in the output's buffer, at element `input_offset`; else the offset is not read.
  base::Status verify(bool check_input_overlap, std::int64_t input_offset) const;

  bool operator==(const CommandParallelCopy&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandParallelCopy;
    return record<C>("CommandParallelCopy", field("input_shape", &C::input_shape),
                     field("output_shape", &C::output_shape),
                     field("element_type", &C::element_type),
                     field("partitioning_axis", &C::partitioning_axis),
                     field("in_slice_axis", &C::in_slice_axis),
                     field("cluster_disable_bitmap", &C::cluster_disable_bitmap),
                     field("range_from_input", &C::range_from_input),
                     field("ranges_from_output", &C::ranges_from_output));
  }
};
NPU_DECLARE_FORMS(CommandParallelCopy)
// Five lines, the last without a line break: the two axes, the bitmap as 32 binary digits, the
// input range and the list of output ranges.
void display(std::string& out, const CommandParallelCopy& copy);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::ParallelCopyRanges);
NPU_DISPLAY_FORMATTER(npu::ir::CommandParallelCopy);
