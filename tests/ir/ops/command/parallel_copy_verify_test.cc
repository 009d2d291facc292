// The parallel copy's check over a shape with one cluster axis, one partitioning axis of 8, the
// in-slice axes A=1, H, W=2 (flat positions 2 to 4) and a tail of 4: the axis rules, the
// agreement of input and output, the range bounds, the partition distance and the overlap rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ir/ops/command/parallel_copy.h"

namespace npu::ir {
namespace {

using ir_common::AxisIndex;
using ir_common::AxisTag;
using ir_common::BufferShape;
using ir_common::ElementKind;
using ir_common::ElementType;

// Runs the parallel copy's verify over a table of small edits to one passing command and compares
// the complete error message. Since a command can break several rules at once, the exact text also
// shows which rule is reported first. The edits go through the axis choice, the agreement of the
// two shapes, the range bounds, the partition distance and the overlap of source and destination.
// The last two fields of a case are handed to verify and decide whether the copy from the input is
// held to the overlap rule as well, and at what offset. The constant below is the largest 64-bit
// value, used for a sum that wraps.
constexpr std::uint64_t kCopyMax = std::numeric_limits<std::uint64_t>::max();

// Only H varies. One step of H covers W times C, that is 2 x 4 = 8 elements, and the offsets in
// the overlap cases are to be read against that step.
BufferShape copy_shape(std::uint64_t h) {
  return {{{{AxisTag::labelled("K"), 1}}},
          {{{AxisTag::labelled("P"), 8}}},
          {{{AxisTag::labelled("A"), 1}, {AxisTag::labelled("H"), h}, {AxisTag::labelled("W"), 2}}},
          {{{AxisTag::labelled("C"), 4}}},
          4};
}
// The debug form of copy_shape(8), as the messages show it.
constexpr const char* kCopyShape = "[K=1] | [P=8] | [A=1, H=8, W=2] | [C=4](4)";

// One partition copied onto itself and one position of H, nothing copied inside the output.
CommandParallelCopy copy_command(std::uint64_t h) {
  CommandParallelCopy command;
  command.input_shape = copy_shape(h);
  command.output_shape = copy_shape(h);
  command.element_type = ElementType(ElementKind::Float32);
  command.partitioning_axis = AxisIndex{1};
  command.in_slice_axis = AxisIndex{3};
  // Each triple is source offset, destination offset and size, with the partitioning range before
  // the in-slice range.
  command.range_from_input = {{0, 0, 1}, {0, 0, 1}};
  return command;
}

// The edit receives a fresh copy of the passing command and may replace it whole. The overlap flag
// is off by default, so a case has to ask for the input to be checked.
struct CopyCase {
  std::string name;
  std::function<void(CommandParallelCopy&)> edit;
  // Empty when the command passes.
  std::string error;
  bool check_input_overlap = false;
  std::int64_t input_offset = 0;
};

// Both shapes are printed in full, so a case has to spell out the output exactly as its edit
// leaves it.
std::string shapes_message(const std::string& input, const std::string& output,
                           const std::string& rest) {
  return "input (" + input + ") and output(" + output + ") " + rest;
}

TEST(CommandParallelCopy, VerifyTable) {
  const std::string small = "[K=1] | [P=8] | [A=1, H=4, W=2] | [C=4](4)";
  // Ranges are printed as start and end, with the end excluded: the triple {0, 2, 4} becomes
  // (0..4) -> (2..6).
  const std::string unsafe_move =
      "partitioning_range: (0..1) -> (0..1), in_slice_range: (0..4) -> (2..6)";
  const std::string unplaceable = std::string("parallel copy command(source: ") + kCopyShape +
                                  ", offset: 5, range: " + unsafe_move +
                                  "): the offset must be a whole number of in_slice_axis (3) "
                                  "steps of the slice";
  const std::vector<CopyCase> cases = {
      {"the fixture", [](CommandParallelCopy&) {}, ""},
      {"cluster axis as partitioning", [](CommandParallelCopy& c) { c.partitioning_axis = {0}; },
       "partitioning_axis (0) must be a partitioning axis"},
      {"in-slice axis as partitioning", [](CommandParallelCopy& c) { c.partitioning_axis = {2}; },
       "partitioning_axis (2) must be a partitioning axis"},
      {"in-slice axis before the major axis",
       [](CommandParallelCopy& c) {
         // Position 2 is A with size 1, outside the major axis H at position 3, and outer axes are
         // accepted. The range of one position from 0 just fits that size of 1.
         c = copy_command(4);
         c.in_slice_axis = {2};
       },
       ""},
      {"the major axis", [](CommandParallelCopy& c) { c = copy_command(4); }, ""},
      {"in-slice axis inside the major axis",
       [](CommandParallelCopy& c) {
         // Position 4 is W, which lies inside H. As H has size 4, it is the major axis and W is
         // refused.
         c = copy_command(4);
         c.in_slice_axis = {4};
       },
       "in_slice_axis (4) must be an in_slice_head axis && outer or equal to major axis (3)"},
      {"partitioning axis as in-slice", [](CommandParallelCopy& c) { c.in_slice_axis = {1}; },
       "in_slice_axis (1) must be an in_slice_head axis && outer or equal to major axis (3)"},
      {"all-1 slices",
       [](CommandParallelCopy& c) {
         // H, W and C are all brought to 1, so no axis of the slice is larger than 1 and even the
         // innermost in-slice axis W is not inside a major axis.
         c = copy_command(1);
         c.input_shape.in_slice_shape.inner[2].size = 1;
         c.input_shape.tail_shape.inner[0].size = 1;
         // Copied after the edits to the input, so that the two shapes still agree and the axis
         // rule alone decides the case.
         c.output_shape = c.input_shape;
         c.in_slice_axis = {4};
       },
       ""},
      {"tail axis as in-slice in all-1 slices",
       [](CommandParallelCopy& c) {
         // Dropping H and W moves the tail axis C to position 3. With sizes of 1 throughout the
         // slice the message gives the major axis as 4, one past the last position, so C is
         // refused for belonging to the tail and not for its order.
         c.input_shape.in_slice_shape.inner = {{AxisTag::labelled("A"), 1}};
         c.input_shape.tail_shape.inner[0].size = 1;
         c.output_shape = c.input_shape;
         c.in_slice_axis = {3};
       },
       "in_slice_axis (3) must be an in_slice_head axis && outer or equal to major axis (4)"},
      {"fewer cluster axes in the output",
       [](CommandParallelCopy& c) { c.output_shape.cluster_shape.inner.clear(); },
       shapes_message(kCopyShape, "[] | [P=8] | [A=1, H=8, W=2] | [C=4](4)",
                      "should have same cluster dimension")},
      {"more partitioning axes in the output",
       [](CommandParallelCopy& c) {
         // An added axis of size 1 leaves the volume as it was, yet it is refused, because the
         // number of axes in the group is compared.
         c.output_shape.partitioning_shape.inner.push_back({AxisTag::labelled("Q"), 1});
       },
       shapes_message(kCopyShape, "[K=1] | [P=8, Q=1] | [A=1, H=8, W=2] | [C=4](4)",
                      "should have same partitioning dimension")},
      {"fewer in-slice axes in the output",
       [](CommandParallelCopy& c) { c.output_shape.in_slice_shape.inner.pop_back(); },
       shapes_message(kCopyShape, "[K=1] | [P=8] | [A=1, H=8] | [C=4](4)",
                      "should have same in_slice dimension")},
      {"no tail in the output",
       [](CommandParallelCopy& c) { c.output_shape.tail_shape.inner.clear(); },
       shapes_message(kCopyShape, "[K=1] | [P=8] | [A=1, H=8, W=2] | [](4)",
                      "should have same tail dimension")},
      {"output differs in the size of in_slice_axis",
       [](CommandParallelCopy& c) { c.output_shape = copy_shape(4); }, ""},
      {"output differs in a tail size",
       [](CommandParallelCopy& c) { c.output_shape.tail_shape.inner[0].size = 8; },
       shapes_message(kCopyShape, "[K=1] | [P=8] | [A=1, H=8, W=2] | [C=8](4)",
                      "in_slice axes except in_slice_axis (3) should have same size")},
      {"output differs in a partitioning size",
       [](CommandParallelCopy& c) { c.output_shape.partitioning_shape.inner[0].size = 4; },
       shapes_message(kCopyShape, "[K=1] | [P=4] | [A=1, H=8, W=2] | [C=4](4)",
                      "in_slice axes except in_slice_axis (3) should have same size")},
      {"output differs in alignment",
       [](CommandParallelCopy& c) { c.output_shape.tail_shape_alignment = 8; },
       shapes_message(kCopyShape, "[K=1] | [P=8] | [A=1, H=8, W=2] | [C=4](8)",
                      "should have same alignment")},
      {"range ends at the source size",
       [](CommandParallelCopy& c) {
         c = copy_command(4);
         // 1 + 3 = 4 equals the size of H, so the bound includes the end of the axis.
         c.range_from_input.in_slice_range = {1, 0, 3};
       },
       ""},
      {"range one past the source size",
       [](CommandParallelCopy& c) {
         c = copy_command(4);
         c.range_from_input.in_slice_range = {2, 0, 3};
       },
       "source offset(2) + size(3)) <= source size(4)"},
      {"range one past the destination size",
       [](CommandParallelCopy& c) {
         // Only the output shrinks to 4. The source range 0 + 3 fits its axis of 8 while the
         // destination 2 + 3 = 5 does not fit, so each side is measured against its own shape.
         c.output_shape = copy_shape(4);
         c.range_from_input.in_slice_range = {0, 2, 3};
       },
       "destination offset(2) + size(3)) <= destination size(4)"},
      {"partitioning range past its axis",
       [](CommandParallelCopy& c) {
         // Both sides run past the axis, with 7 + 2 = 9 against 8, and the source is the one
         // reported.
         c.range_from_input.partitioning_range = {7, 7, 2};
       },
       "source offset(7) + size(2)) <= source size(8)"},
      {"range end beyond 64 bits",
       [](CommandParallelCopy& c) {
         // Added in 64 bits, the offset and size wrap round to 1, which would pass a plain
         // comparison with 8. The sum has to be judged without the wrap.
         c.range_from_input.in_slice_range = {kCopyMax, 0, 2};
       },
       "source offset(18446744073709551615) + size(2)) <= source size(8)"},
      {"partitions moved by 0",
       [](CommandParallelCopy& c) {
         // A distance of 0 is no power of two but is accepted, since the partition stays where it
         // is.
         c.range_from_input.partitioning_range = {3, 3, 1};
       },
       ""},
      {"partitions moved by 4",
       [](CommandParallelCopy& c) {
         c.range_from_input.partitioning_range = {2, 6, 1};
       },
       ""},
      {"partitions moved by 3",
       [](CommandParallelCopy& c) {
         // The distance is 4 - 1 = 3, which is no power of two; the neighbouring case from 2 to 6
         // passes with 4.
         c.range_from_input.partitioning_range = {1, 4, 1};
       },
       std::string("partitioning range should be next power of two by HW constraint(source: ") +
           kCopyShape +
           ", partitioning_range: CommandParallelCopyRange { source_offset: 1, "
           "destination_offset: 4, size: 1 })"},
      {"partitions moved back by 3 inside the output",
       [](CommandParallelCopy& c) {
         // The distance is taken without its sign, so 4 to 1 counts as 3 too. The copy from the
         // input is left valid, which shows that the ranges inside the output are held to the same
         // rule.
         c.ranges_from_output = {{{4, 1, 1}, {0, 0, 1}}};
       },
       std::string("partitioning range should be next power of two by HW constraint(source: ") +
           kCopyShape +
           ", partitioning_range: CommandParallelCopyRange { source_offset: 4, "
           "destination_offset: 1, size: 1 })"},
      {"in-slice move forward on the same partitions",
       [](CommandParallelCopy& c) {
         // Source 0..4 and destination 2..6 share positions 2 and 3. A copy going upwards one
         // position at a time would overwrite them before reading them.
         c.ranges_from_output = {{{0, 0, 1}, {0, 2, 4}}};
       },
       std::string("unsafe parallel copy command(source: ") + kCopyShape + ", dest: " + kCopyShape +
           ", offset: 0, range: " + unsafe_move + ")"},
      {"in-slice move forward on overlapping partitions",
       [](CommandParallelCopy& c) {
         // The first entry is harmless, so the error proves that later entries are examined.
         // Partitions 0..2 and 1..3 share partition 1, and their distance of 1 satisfies the
         // power-of-two rule, which leaves the overlap to be reported.
         c.ranges_from_output = {{{0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 4}}};
       },
       std::string("unsafe parallel copy command(source: ") + kCopyShape + ", dest: " + kCopyShape +
           ", offset: 0, range: partitioning_range: (0..2) -> (1..3), in_slice_range: (0..4) -> "
           "(2..6))"},
      {"in-slice move backward",
       [](CommandParallelCopy& c) {
         // The same overlap in the other direction, 2..6 onto 0..4, is accepted: going upwards, a
         // position is read before it is overwritten.
         c.ranges_from_output = {{{0, 0, 1}, {2, 0, 4}}};
       },
       ""},
      {"in-slice move forward on disjoint partitions",
       [](CommandParallelCopy& c) {
         // Partitions 0..2 go to 4..6 and have none in common, so the forward move within the
         // slice does not matter.
         c.ranges_from_output = {{{0, 4, 2}, {0, 2, 4}}};
       },
       ""},
      {"input in its own buffer",
       [](CommandParallelCopy& c) {
         // The very move that is refused inside the output passes here, because the overlap flag
         // is left off for the input.
         c.range_from_input = {{0, 0, 1}, {0, 2, 4}};
       },
       ""},
      {"input in the output's buffer",
       [](CommandParallelCopy& c) {
         c.range_from_input = {{0, 0, 1}, {0, 2, 4}};
       },
       std::string("unsafe parallel copy command(source: ") + kCopyShape + ", dest: " + kCopyShape +
           ", offset: 0, range: " + unsafe_move + ")",
       true, 0},
      {"input placed two H steps before the output",
       [](CommandParallelCopy& c) {
         // The offset is counted in elements: 16 of them are two H steps of 8. With -16 the
         // forward move that is refused at offset 0 passes.
         c.range_from_input = {{0, 0, 1}, {0, 2, 4}};
       },
       "", true, -16},
      {"input placed two H steps after the output",
       [](CommandParallelCopy& c) {
         // Both ranges are 2..6, which would be a copy in place at offset 0. The refusal shows
         // that the offset takes part in the comparison and not only the printed ranges.
         c.range_from_input = {{0, 0, 1}, {2, 2, 4}};
       },
       std::string("unsafe parallel copy command(source: ") + kCopyShape + ", dest: " + kCopyShape +
           ", offset: 16, range: partitioning_range: (0..1) -> (0..1), in_slice_range: (2..6) "
           "-> (2..6))",
       true, 16},
      {"offset no whole number of H steps",
       [](CommandParallelCopy& c) {
         // 5 is no multiple of the 8 elements in an H step, so the ranges cannot be compared step
         // by step, and the placement is reported instead of the overlap.
         c.range_from_input = {{0, 0, 1}, {0, 2, 4}};
       },
       unplaceable, true, 5},
      {"in_slice_axis of size 0",
       [](CommandParallelCopy& c) {
         c = copy_command(0);
         // The range is emptied together with the axis, since the fixture's single position would
         // already break the bound of 0.
         c.range_from_input.in_slice_range = {0, 0, 0};
       },
       "parallel copy command(source: [K=1] | [P=8] | [A=1, H=0, W=2] | [C=4](4), offset: 0, "
       "range: partitioning_range: (0..1) -> (0..1), in_slice_range: (0..0) -> (0..0)): the "
       "offset must be a whole number of in_slice_axis (3) steps of the slice",
       true, 0},
      {"slice volume beyond 64 bits",
       [](CommandParallelCopy& c) {
         // One H step is 2 x 2^62 = 2^63 elements and still fits in 64 bits, but the slice of 8
         // steps needs 2^66 and does not. The case ends in the placement error even though the
         // offset is 0.
         c.input_shape.tail_shape.inner[0].size = std::uint64_t{1} << 62;
         c.output_shape = c.input_shape;
       },
       "parallel copy command(source: [K=1] | [P=8] | [A=1, H=8, W=2] | "
       "[C=4611686018427387904](4), "
       "offset: 0, range: partitioning_range: (0..1) -> (0..1), in_slice_range: (0..1) -> (0..1)): "
       "the offset must be a whole number of in_slice_axis (3) steps of the slice",
       true, 0},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no edit carries over to the next one.
    CommandParallelCopy command = copy_command(8);
    c.edit(command);
    const base::Status status = command.verify(c.check_input_overlap, c.input_offset);
    if (c.error.empty()) {
      EXPECT_TRUE(status.has_value()) << status.error().to_string();
    } else {
      // Stops the test before an error is asked of a passing status; the trace above names the
      // case that passed unexpectedly.
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace npu::ir
