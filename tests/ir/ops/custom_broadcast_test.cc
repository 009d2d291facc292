// The custom-broadcast topology search as a table over small buffer shapes: one row per message
// and per step, the topology a producible layout gets, and malformed shapes answered with a
// report rather than a stop.
#include "ir/ops/custom_broadcast.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/types/display.h"
#include "tests/ir/ops/custom_broadcast_fixtures.h"

namespace npu::ir {
namespace {

using custom_broadcast_testing::cb_axis;
using custom_broadcast_testing::cb_broadcast_axis;
using custom_broadcast_testing::cb_broadcast_output;
using custom_broadcast_testing::cb_buffer;
using custom_broadcast_testing::cb_input;
using ir_common::AxisClass;
using ir_common::BufferShape;

// Runs CustomBroadcast::find_topology and check_topology on pairs of small buffer shapes and
// compares text: the debug form of the kind found, an empty string for a check that passed, or the
// message of the failure. Small helpers turn each result into that text, so one table column can
// hold successes and failures alike. The tests share a fixture that puts the eight-slice
// configuration in force, and the expected answers depend on it. One test pins the order of the
// steps, another compares against a projection made by hand, and the last feeds in sizes and
// alignments of zero.
constexpr const char* kCbTailsDiffer =
    "CustomBroadcast: input/output tail shape and alignment should be the same";
// Reported for the input's partitioning. Sizes 3 and 0 both end here, while size 1 passes because
// it is two to the power of zero.
constexpr const char* kCbNotPowerOfTwo = "all the axes should have power-of-two size";

// The topology's debug form, or the failure's outermost message.
std::string cb_topology_text(const BufferShape& input, const BufferShape& output) {
  base::Result<tu::BroadcastKind> kind = CustomBroadcast::find_topology(input, output);
  return kind.has_value() ? base::debug_string(*kind) : kind.error().message();
}

// Success becomes the empty string, so when a row expects "" and the check refuses, the test
// output shows the refusal's message.
std::string cb_check_text(const BufferShape& input, const BufferShape& output) {
  base::Status status = CustomBroadcast::check_topology(input, output);
  return status.has_value() ? "" : status.error().message();
}

// The message quotes both shapes in printed form, so it is built from the row's own shapes. Pass
// them in the same order as to the search, input first, or the text will not match.
std::string cb_no_topology(const BufferShape& input, const BufferShape& output) {
  return "CustomBroadcast topology for matching input_shape(" + ir_common::to_string(input) +
         "), output_shape(" + ir_common::to_string(output) + ") does not exist";
}

class CustomBroadcastTopology : public ::testing::Test {
 protected:
  // Held as a member so that it is constructed before the test body and destroyed after it.
  // Googletest makes a new fixture object for each test, so no test relies on an override made by
  // another.
  config::ScopedConfigOverride scope_{custom_broadcast_testing::eight_slice_config()};
};

// Both functions are expected separately for each row. In this table the check is "" where a
// topology is found, and otherwise repeats the search's message word for word.
struct CbTopologyCase {
  const char* what;
  BufferShape input;
  BufferShape output;
  std::string topology;  // the found kind's debug form, or find_topology's message
  std::string check;     // "" for success, or check_topology's message
};

TEST_F(CustomBroadcastTopology, FindsAndChecksTopologies) {
  const BufferShape input = cb_input();
  // Holds C = 2 rows a slice where the input holds 4. The partitioning is unchanged, so a
  // broadcast would have to drop rows, and the search answers that no topology exists.
  const BufferShape narrower =
      cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 2)}, {cb_axis("X", 1, 8)}, 8);
  // D occurs nowhere in the input, neither across slices nor inside one, so there is nothing to
  // copy it from.
  const BufferShape extra_axis = cb_buffer(
      {cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4), cb_axis("D", 1, 2)}, {cb_axis("X", 1, 8)}, 8);
  // P's eight positions split into strides 1, 2 and 4 of size 2 each. Stride 1 stays across slices
  // and the other two move into the slice, so 4 copies times 2 parts still fill eight slices, and
  // each slice grows from 4 rows to 4 * 2 * 2 = 16. Stride 2 is listed before stride 4 on purpose:
  // the expected topology has them the other way round.
  const BufferShape two_copies = cb_buffer(
      {cb_broadcast_axis(4), cb_axis("P", 1, 2)},
      {cb_axis("C", 1, 4), cb_axis("P", 2, 2), cb_axis("P", 4, 2)}, {cb_axis("X", 1, 8)}, 8);
  const std::vector<CbTopologyCase> cases = {
      {"the input's own layout: nothing copied", input, input,
       "CustomBroadcast { target_partitioning_shape: [Partitioning: [<>P_1=8]] (1), "
       "in_slice_broadcast_axes: [InSlice: []] (1) }",
       ""},
      {"the outer half of P copied into every slice", input, cb_broadcast_output(),
       "CustomBroadcast { target_partitioning_shape: [Partitioning: [<>#!anonymP(0)_1=2, "
       "<>P_1=4]] (1), in_slice_broadcast_axes: [InSlice: [<>P_4=2]] (1) }",
       ""},
      // Taken in the output's order the two copied axes would break the network's order rule.
      {"copied axes ordered by stride, largest first", input, two_copies,
       "CustomBroadcast { target_partitioning_shape: [Partitioning: [<>#!anonymP(0)_1=4, "
       "<>P_1=2]] (1), in_slice_broadcast_axes: [InSlice: [<>P_4=2, <>P_2=2]] (1) }",
       ""},
      {"a partitioning axis of size 1 passes the power-of-two step",
       cb_buffer({cb_axis("P", 1, 8), cb_axis("Q", 1, 1)}, {cb_axis("C", 1, 4)},
                 {cb_axis("X", 1, 8)}, 8),
       cb_buffer({cb_axis("P", 1, 8), cb_axis("Q", 1, 1)}, {cb_axis("C", 1, 4)},
                 {cb_axis("X", 1, 8)}, 8),
       "CustomBroadcast { target_partitioning_shape: [Partitioning: [<>P_1=8, <>Q_1=1]] (1), "
       "in_slice_broadcast_axes: [InSlice: []] (1) }",
       ""},
      {"tail alignments 32 and 64",
       cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 32),
       cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 64),
       kCbTailsDiffer, kCbTailsDiffer},
      {"one tail axis more on the output", input,
       cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)},
                 {cb_axis("Y", 1, 1), cb_axis("X", 1, 8)}, 8),
       kCbTailsDiffer, kCbTailsDiffer},
      {"one tail axis more on the input",
       cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)},
                 {cb_axis("Y", 1, 1), cb_axis("X", 1, 8)}, 8),
       input, kCbTailsDiffer, kCbTailsDiffer},
      {"in-slice data the input does not hold", input, narrower, cb_no_topology(input, narrower),
       cb_no_topology(input, narrower)},
      {"an in-slice axis the input does not have", input, extra_axis,
       cb_no_topology(input, extra_axis), cb_no_topology(input, extra_axis)},
      {"the network's own refusal: a target of four slices on eight", input,
       cb_buffer({cb_axis("P", 1, 4)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 8),
       "Condition failed: `target_partitioning_shape.iter_axes().map(|axis|\n"
       "axis.size()).product::<usize>() == global_config().num_slices()`",
       "Condition failed: `target_partitioning_shape.iter_axes().map(|axis|\n"
       "axis.size()).product::<usize>() == global_config().num_slices()`"},
  };
  for (const CbTopologyCase& c : cases) {
    // Names the row in any failure reported inside this iteration. The comparisons are EXPECT, so
    // a failing row does not keep later rows from running.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cb_topology_text(c.input, c.output), c.topology);
    EXPECT_EQ(cb_check_text(c.input, c.output), c.check);
  }
}

// The input's partitioning is checked before any topology is searched: the tails differ too,
// and the search alone reports that.
TEST_F(CustomBroadcastTopology, PartitioningOfNoPowerOfTwoRefusedFirst) {
  // Two faults at once: P has size 3, and the tail alignment is 32 against 8 in cb_input(). Which
  // message comes back tells which step ran first.
  const BufferShape input =
      cb_buffer({cb_axis("P", 1, 3)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 32);
  EXPECT_EQ(cb_check_text(input, cb_input()), kCbNotPowerOfTwo);
  // The search on its own never gets as far as a complaint about size 3 here, so the power-of-two
  // message above must come from check_topology itself.
  EXPECT_EQ(cb_topology_text(input, cb_input()), kCbTailsDiffer);
}

// An output whose in-slice part is larger than the input's fails with the projection's report.
TEST_F(CustomBroadcastTopology, ProjectionFailurePassesThroughUnchanged) {
  const BufferShape input = cb_input();
  // C asks for 8 rows in a slice that holds 4. Partitioning and tail agree with the input, so only
  // the in-slice part can cause the failure.
  const BufferShape output =
      cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 8)}, {cb_axis("X", 1, 8)}, 8);
  // Makes the projection by hand, the output's in-slice axes onto the input's partitioning axes
  // followed by its in-slice axes. The expected message is taken from this call, so a rewording of
  // the projection's report does not break the test, but wrapping it in another message does.
  base::Result<ir_common::StridedShape> projection = ir_common::strided_shape_from_multi_shape_pair(
      ir_common::from_axes(output.in_slice_shape.inner, true, AxisClass::InSlice),
      ir_common::from_axes({cb_axis("P", 1, 8), cb_axis("C", 1, 4)}, true, AxisClass::InSlice));
  // The next lines read the projection's error, which exists only if it failed, so the test has to
  // stop here otherwise.
  ASSERT_TRUE(projection.is_error());
  EXPECT_EQ(cb_topology_text(input, output), projection.error().message());
  EXPECT_EQ(cb_check_text(input, output), projection.error().message());
}

// Sizes of 0 and zero alignments come from stored records: each gets an answer, never a stop.
TEST_F(CustomBroadcastTopology, MalformedShapesAreAnswered) {
  const BufferShape input = cb_input();
  const BufferShape unaligned =
      cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 0);
  const BufferShape empty_packet =
      cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 0)}, 8);
  // Gives two different reports by position: as the output alone it is refused for a zero among
  // the points, and on both sides for broadcast axes that do not come from the input's
  // partitioning.
  const BufferShape empty_rows =
      cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 0)}, {cb_axis("X", 1, 8)}, 8);
  // Zero is not a power of two. On the input side the check's own partitioning step says so, and
  // on the output side the condition on the target partitioning does.
  const BufferShape empty_partition =
      cb_buffer({cb_axis("P", 1, 0)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 8);
  // Each size fits in 64 bits and is a power of two, but 2^32 * 2^32 = 2^64 is one more than the
  // largest 64-bit value. An unchecked product would wrap to 0.
  const BufferShape huge_rows =
      cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 1ULL << 32), cb_axis("D", 1, 1ULL << 32)},
                {cb_axis("X", 1, 8)}, 8);
  // Holds no topology text, since these rows go through check_topology alone.
  struct Case {
    const char* what;
    BufferShape input;
    BufferShape output;
    std::string check;
  };
  const std::vector<Case> cases = {
      {"zero alignment on one side", input, unaligned, kCbTailsDiffer},
      // Alignment 0 leaves the packet unrounded: eight Float32 elements, one SRAM word.
      {"zero alignment on both sides", unaligned, unaligned, ""},
      {"a packet of no element", empty_packet, empty_packet,
       "unsupported broadcast kind, words_per_packet = 0"},
      {"an input partition of size 0", empty_partition, input, kCbNotPowerOfTwo},
      {"an output partition of size 0", input, empty_partition,
       "Condition failed: `target_partitioning_shape.iter_axes().all(|axis|\n"
       "axis.size().is_power_of_two())`"},
      {"an output in-slice axis of size 0", input, empty_rows,
       "Condition failed: `points.iter().all(|p| *p != 0)`"},
      {"an input in-slice volume beyond 64 bits", huge_rows, huge_rows,
       "CustomBroadcast: the input in-slice volume overflows 64 bits"},
      {"an input in-slice axis of size 0", empty_rows, empty_rows,
       "in_slice_broadcast_axes should all come from input_partitioning_shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cb_check_text(c.input, c.output), c.check);
  }
}

}  // namespace
}  // namespace npu::ir
