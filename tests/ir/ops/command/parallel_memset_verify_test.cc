// The parallel memset's check over a shape with one cluster, two partitioning, two in-slice axes
// and one tail axis (flat positions 0, 1-2, 3-4 and 5): which axes it accepts, the range bounds,
// the tail's rounded limit and its 8-byte rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ir/ops/command/parallel_memset.h"

namespace npu::ir {
namespace {

using ir_common::AxisIndex;
using ir_common::AxisTag;
using ir_common::BufferShape;
using ir_common::ElementKind;
using ir_common::ElementType;

// Checks the parallel memset's verify with a table in which a row gives the axes, the ranges, the
// expected message and, where needed, another element type or shape. The loop assembles a command
// from each row and compares the outcome with the exact message, or expects success when the
// message is empty. Head axes are bounded by their size, while the tail is bounded by its size
// rounded up to the alignment. The constant is the largest 64-bit value and serves the rows where
// a sum or a rounding leaves 64 bits.
constexpr std::uint64_t kMemSetMax = std::numeric_limits<std::uint64_t>::max();

BufferShape memset_shape() {
  return {{{{AxisTag::labelled("K"), 1}}},
          {{{AxisTag::labelled("P"), 4}, {AxisTag::labelled("Q"), 2}}},
          {{{AxisTag::labelled("H"), 3}, {AxisTag::labelled("W"), 2}}},
          {{{AxisTag::labelled("C"), 10}}},
          16};
}

// Head and tail share the flat numbering of positions, so the wrapper decides which group the axis
// must belong to: 5 passes as a tail and is refused as a head.
SliceEnd head(std::uint8_t axis) { return {slice_end::Head{AxisIndex{axis}}}; }
SliceEnd tail(std::uint8_t axis) { return {slice_end::Tail{AxisIndex{axis}}}; }

// The defaults of the last two members let most rows stop after the message; only rows about the
// element type or the tail go on to name them.
struct MemSetCase {
  std::string name;
  std::uint8_t partitioning_axis;
  SliceEnd in_slice_axis;
  // (partitioning offset, size, in-slice offset, size) per entry.
  std::vector<std::vector<std::uint64_t>> ranges;
  // Empty when the command passes.
  std::string error;
  ElementKind element = ElementKind::Int8;
  BufferShape shape = memset_shape();
};

BufferShape with_tail(std::vector<std::uint64_t> sizes, std::uint64_t alignment) {
  BufferShape shape = memset_shape();
  // The tail is replaced as a whole, so the number of sizes given is the number of tail axes. Two
  // sizes produce the shape that is refused for a tail that is not unique.
  shape.tail_shape.inner.clear();
  for (std::uint64_t size : sizes) shape.tail_shape.inner.push_back({AxisTag::labelled("C"), size});
  shape.tail_shape_alignment = alignment;
  return shape;
}

TEST(CommandParallelMemSet, VerifyTable) {
  // The tail of 10 is rounded up to 16, so 8 + 8 passes and 8 + 16 = 24 does not. Offsets and
  // sizes count elements, while the 8-byte rule counts bytes: 2 elements of Float32 or 16 of
  // RawInt4 make 8 bytes. In the row with a tail sum beyond 64 bits, 2^64 - 8 plus 16 would wrap
  // to 8 and look valid. A tail of 2^64 - 1 rounds up to 2^64, and a range ending at 2^64 - 8 is
  // still accepted. An alignment of 0 is reported only once there is a range to check.
  const std::vector<MemSetCase> cases = {
      {"first partitioning axis", 1, head(3), {}, ""},
      {"last partitioning axis", 2, head(4), {}, ""},
      {"in-slice axis as partitioning",
       3,
       head(3),
       {},
       "partitioning_axis (3) must be a partitioning axis"},
      {"cluster axis as partitioning",
       0,
       head(3),
       {},
       "partitioning_axis (0) must be a partitioning axis"},
      {"tail axis as head", 1, head(5), {}, "in_slice_head_axis (5) must be an in_slice_head axis"},
      {"partitioning axis as head",
       1,
       head(2),
       {},
       "in_slice_head_axis (2) must be an in_slice_head axis"},
      {"the tail axis", 1, tail(5), {}, ""},
      {"head axis as tail", 1, tail(4), {}, "in_slice_tail_axis (4) must be an in_slice_tail axis"},
      {"two tail axes",
       1,
       tail(5),
       {},
       "when using ParallelMemSet on tail axis, tail should be unique",
       ElementKind::Int8,
       with_tail({10, 2}, 16)},
      {"head range ends at the axis size", 1, head(4), {{0, 4, 1, 1}}, ""},
      {"head range one past the axis size",
       1,
       head(4),
       {{0, 4, 1, 2}},
       "offset(1) + range length(2)) <= size(2)"},
      {"partitioning range past its axis",
       1,
       head(3),
       {{3, 2, 0, 1}},
       "offset(3) + range length(2)) <= size(4)"},
      {"second entry fails",
       2,
       head(3),
       {{0, 2, 0, 3}, {1, 2, 0, 3}},
       "offset(1) + range length(2)) <= size(2)"},
      {"head range sum beyond 64 bits",
       1,
       head(3),
       {{0, 1, kMemSetMax, 2}},
       "offset(18446744073709551615) + range length(2)) <= size(3)"},
      {"tail range up to the aligned limit", 1, tail(5), {{0, 1, 8, 8}}, ""},
      {"tail range past the aligned limit",
       1,
       tail(5),
       {{0, 1, 8, 16}},
       "offset(8) + range length(16)) <= size(16)"},
      {"tail offset of 4 bytes",
       1,
       tail(5),
       {{0, 1, 4, 8}},
       "ParallelMemSet on tail shape: offset/size should be aligned to 8bytes"},
      {"tail size of 4 bytes",
       1,
       tail(5),
       {{0, 1, 8, 4}},
       "ParallelMemSet on tail shape: offset/size should be aligned to 8bytes"},
      {"Float32 offset of 8 bytes", 1, tail(5), {{0, 1, 2, 2}}, "", ElementKind::Float32},
      {"Float32 offset of 4 bytes",
       1,
       tail(5),
       {{0, 1, 1, 2}},
       "ParallelMemSet on tail shape: offset/size should be aligned to 8bytes",
       ElementKind::Float32},
      {"RawInt4 offset of 8 bytes", 1, tail(5), {{0, 1, 0, 16}}, "", ElementKind::RawInt4},
      {"RawInt4 size of 4 bytes",
       1,
       tail(5),
       {{0, 1, 0, 8}},
       "ParallelMemSet on tail shape: offset/size should be aligned to 8bytes",
       ElementKind::RawInt4},
      {"tail sum beyond 64 bits",
       1,
       tail(5),
       {{0, 1, kMemSetMax - 7, 16}},
       "offset(18446744073709551608) + range length(16)) <= size(16)"},
      {"tail limit rounded beyond 64 bits",
       1,
       tail(5),
       {{0, 1, 8, kMemSetMax - 15}},
       "",
       ElementKind::Int8,
       with_tail({kMemSetMax}, 16)},
      {"unaligned tail without ranges", 1, tail(5), {}, "", ElementKind::Int8, with_tail({10}, 0)},
      {"unaligned tail with a range",
       1,
       tail(5),
       {{0, 1, 0, 8}},
       "ParallelMemSet on tail shape: tail_shape_alignment (0) must be positive",
       ElementKind::Int8,
       with_tail({10}, 0)},
  };
  for (const MemSetCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandParallelMemSet command;
    command.shape = c.shape;
    command.element_type = ElementType(c.element);
    command.partitioning_axis = AxisIndex{c.partitioning_axis};
    command.in_slice_axis = c.in_slice_axis;
    for (const std::vector<std::uint64_t>& r : c.ranges) {
      // A row must hold four numbers, as the indexing is unchecked and a shorter one would be read
      // past its end. The fill value is zero throughout, so no row depends on it.
      command.ranges.push_back({{r[0], r[1]}, {r[2], r[3]}, ir_common::PadValue::zero()});
    }
    const base::Status status = command.verify();
    if (c.error.empty()) {
      EXPECT_TRUE(status.has_value()) << status.error().to_string();
    } else {
      // A case that passes unexpectedly has no error to compare, so the test ends here.
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace npu::ir
