// The contraction check, one table row per rule: each row changes the valid contraction so that
// exactly that rule fails (or, for the rows without a message, so that it still passes).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/trace.h"
#include "ir/kernels/ein_ops.h"
#include "ir_common/types/display.h"
#include "tests/ir/ops/tactic/contraction_fixtures.h"
#include "tu/compute/dpe_modes.h"

namespace npu::ir::contraction_testing {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;

// One rule as a table row. `change` edits a fresh valid contraction, so rows do not influence one
// another and may stand in any order. The two modes come last with defaults, so rows that do not
// depend on them can leave them out.
struct VerifyCase {
  const char* what;
  std::function<void(TuContraction&)> change;
  std::string expected;  // "" passes; a message ending in "..." is a prefix
  ReduceMode reduce_mode = ReduceMode::Add;
  AccMajorMode acc_major_mode = AccMajorMode::RowMajor;
};

// Runs one row. An ASSERT that fails here leaves this function alone, so the caller's loop goes on
// with the next row.
void expect_case(const VerifyCase& k) {
  TuContraction c = valid_contraction();
  k.change(c);
  base::Status status = c.verify(k.acc_major_mode, k.reduce_mode);
  if (k.expected.empty()) {
    // GoogleTest evaluates the streamed text just when the expectation fails, so error() is not
    // called on a passing status.
    EXPECT_TRUE(status.has_value()) << k.what << ": " << status.error().message();
    return;
  }
  ASSERT_TRUE(status.is_error()) << k.what;
  const std::string& message = status.error().message();
  // Cuts the three dots off and compares the beginning; without them the whole message must match.
  if (k.expected.ends_with("...")) {
    EXPECT_TRUE(message.starts_with(k.expected.substr(0, k.expected.size() - 3)))
        << k.what << ": " << message;
  } else {
    EXPECT_EQ(message, k.expected) << k.what;
  }
}

// Two factors of this size multiply to 2^64, the smallest product that no longer fits in 64 bits.
const std::uint64_t k2To32 = std::uint64_t{1} << 32;

TEST(TuContractionVerify, OneRowPerRule) {
  // The override has to outlive the loop at the end, since the verifier runs there and not while
  // the table is built.
  config::ScopedConfigOverride scope(contraction_config());
  const std::vector<VerifyCase> cases = {
      {"the valid contraction", [](TuContraction&) {}, ""},
      {"a split axis with a plain label",
       [](TuContraction& c) {
         // Built by hand with a plain labelled tag, because `ax` makes the stride-carrying tags
         // that this rule asks for.
         c.split.axes = {{ir_common::AxisTag::labelled("S"), 2}};
       },
       "TuContractionAxis should have LabelStride tag"},
      {"a contraction axis in pe", [](TuContraction& c) { c.pe.axes = {ax("P", 1, 1, "fc")}; },
       "invalid hadamard axes"},
      {"a cluster contraction axis that is no output tile",
       [](TuContraction& c) { c.cluster.axes = {ax("K", 1, 2, "c")}; },
       "contraction axes in cluster should be broadcasted in output (Axes { axes: "
       "[TuContractionAxis { tag: LabelStride { label: AxisTagLabel { inner: \"K\" }, stride: 1 }, "
       "size: 2, is_input_tile: false, is_filter_tile: false, "
       "is_contraction: true, is_output_tile: false }] })"},
      {"a cluster contraction axis that is an output tile",
       [](TuContraction& c) { c.cluster.axes = {ax("K", 1, 2, "co")}; }, ""},
      {"a non-contraction axis in acc",
       [](TuContraction& c) { c.acc.axes.push_back(ax("H", 1, 2)); }, "invalid contraction axes"},
      {"a mac_rows axis the input holds",
       [](TuContraction& c) { c.mac_rows.axes = {ax("K", 1, 2)}; }, "input should be tiled"},
      {"an input tile in acc", [](TuContraction& c) { c.acc.axes = {ax("C", 1, 4, "ci")}; },
       "input should not be tiled"},
      {"a dpe_reg_tile axis the filter holds",
       [](TuContraction& c) { c.dpe_reg_tile.axes = {ax("K", 1, 2)}; }, "filter should be tiled"},
      {"a filter tile in feed_reuse",
       [](TuContraction& c) { c.feed_reuse.axes = {ax("H", 1, 2, "f")}; },
       "filter should not be tiled"},
      {"no partitioning axes (before the product rule)",
       [](TuContraction& c) { c.slice.axes.clear(); },
       "invalid broadcasting patterns for input partitioning shape"},
      {"input pattern (true, false, true)",
       [](TuContraction& c) {
         // The pattern is read off slice_dummy, pe and slice in that order. The input-tile flags
         // are true, false, true here, while the filter-tile flags are all true, so just the
         // input's pattern is at fault. Sizes 1, 1 and 2 keep the partitioning product at 2.
         c.slice_dummy.axes = {ax("D", 1, 1, "if")};
         c.pe.axes = {ax("P", 1, 1, "f")};
         c.slice.axes = {ax("N", 1, 2, "if")};
       },
       "invalid broadcasting patterns for input partitioning shape"},
      {"filter pattern (true, false, true)",
       [](TuContraction& c) {
         // Now the filter-tile flags have the gap and the input-tile flags are all false. The
         // message for the filter is the same as for the input, so the text does not tell which
         // operand failed.
         c.slice_dummy.axes = {ax("D", 1, 1, "f")};
         c.pe.axes = {ax("P", 1, 1)};
         c.slice.axes = {ax("N", 1, 2, "f")};
       },
       "invalid broadcasting patterns for input partitioning shape"},
      {"pattern (false, true, false)",
       [](TuContraction& c) {
         // A tile in the middle alone is accepted: the input-tile flags are false, true, false.
         // What the two rows above refuse is a held group between two tiled ones.
         c.slice_dummy.axes = {ax("D", 1, 1, "f")};
         c.pe.axes = {ax("P", 1, 1, "if")};
         c.slice.axes = {ax("N", 1, 2, "f")};
       },
       ""},
      {"two shift_reuse_acc axes",
       [](TuContraction& c) {
         // The strides 1 and 2 follow on from each other, so it is the number of axes that is
         // refused, not their layout.
         c.shift_reuse_acc.axes = {ax("R", 1, 2, "c"), ax("R", 2, 2, "c")};
       },
       "len of shift reuse is at most 1"},
      {"partitioning product 4 on two slices",
       [](TuContraction& c) { c.slice.axes = {ax("N", 1, 4, "f")}; }, "invalid partitioning axes"},
      {"partitioning product past 64 bits",
       [](TuContraction& c) {
         // The product 2^64 would wrap to 0 in plain arithmetic. It has to end as the ordinary
         // partitioning error.
         c.slice.axes = {ax("N", 1, k2To32, "f"), ax("N", k2To32, k2To32, "f")};
       },
       "invalid partitioning axes"},
      {"tail wider than the accumulator",
       [](TuContraction& c) { c.dpe_elementwise.axes = {ax("E", 1, 17)}; }, "invalid tail axes"},
      {"tail product past 64 bits",
       [](TuContraction& c) {
         // Same overflow for the tail product: it is reported like the tail of 17 above, so
         // callers see one message for both.
         c.dpe_elementwise.axes = {ax("E", 1, k2To32), ax("E", k2To32, k2To32)};
       },
       "invalid tail axes"},
      {"no accumulator width for Float16",
       [](TuContraction& c) { c.dpe_element_type = ElementType(ElementKind::Float16); },
       "invalid tail axes"},
      {"Max: capacity 1 against a reused feed of 2",
       [](TuContraction& c) { c.feed_reuse.axes = {ax("H", 1, 2)}; },
       "insufficient accumulator size", ReduceMode::Max},
      {"Add: the same within the capacity",
       [](TuContraction& c) { c.feed_reuse.axes = {ax("H", 1, 2)}; }, ""},
      {"Max: non-contraction axes before the first contraction axis do not count",
       [](TuContraction& c) {
         // Capacity under Max is 1, as the earlier Max row shows, where a feed of 2 is too much.
         // There the contraction axis in `acc` comes first; here it moves to feed_reuse_acc,
         // behind the H axis of 2, so H no longer counts. The moved C keeps stride 1 and size 4,
         // so its extent is unchanged.
         c.acc.axes.clear();
         c.feed_reuse.axes = {ax("H", 1, 2)};
         c.feed_reuse_acc.axes = {ax("C", 1, 4, "ci")};
       },
       "", ReduceMode::Max},
      {"zero mac rows: no capacity",
       [](TuContraction& c) { c.mac_rows.axes = {ax("K", 1, 0, "i")}; },
       "insufficient accumulator size"},
      {"ColMajor without a mac width for Float32",
       [](TuContraction& c) { c.dpe_element_type = ElementType(ElementKind::Float32); },
       "insufficient accumulator size", ReduceMode::Add, AccMajorMode::ColMajor},
      {"ColMajor with an empty lat axis: no capacity",
       [](TuContraction& c) { c.lat.axes = {ax("C", 4, 0, "c")}; },
       "insufficient accumulator size", ReduceMode::Add, AccMajorMode::ColMajor},
      {"RowMajor does not read the lat axes",
       [](TuContraction& c) { c.lat.axes = {ax("C", 4, 0, "c")}; }, ""},
      {"demand past 64 bits",
       [](TuContraction& c) {
         // The demand itself overflows, which must count as more than any capacity and not wrap
         // round to a small number that fits.
         c.feed_reuse.axes = {ax("H", 1, k2To32), ax("H", k2To32, k2To32)};
       },
       "insufficient accumulator size"},
      {"strides 1 and 4 with sizes 4 and 2",
       [](TuContraction& c) { c.lat.axes = {ax("C", 4, 2, "c")}; }, ""},
      {"strides 1 and 8 with sizes 4 and 2",
       [](TuContraction& c) { c.lat.axes = {ax("C", 8, 2, "c")}; },
       "Axes (label: C) should be continuous, but [(1, 4), (8, 2)] are not"},
      {"smallest stride 2", [](TuContraction& c) { c.acc.axes = {ax("C", 2, 4, "c")}; },
       "Axes should start stride 1, but C: [(2, 4)] does not"},
      {"the first failing label in group order is reported",
       [](TuContraction& c) {
         // Both labels are faulty: C starts at stride 2, and B lists stride 1 twice where its
         // second axis would need stride 2. C is reported because it is met first; sorting by
         // label would have put B first.
         c.acc.axes = {ax("C", 2, 4, "c"), ax("B", 1, 2, "c"), ax("B", 1, 2, "c")};
       },
       "Axes should start stride 1, but C: [(2, 4)] does not"},
      {"cluster and split repeat the extent of C",
       [](TuContraction& c) {
         // Counted together with the C axis in `acc`, these would give the pair (1, 4) three times
         // and break continuity. That the row passes shows that cluster and split are left out of
         // that rule.
         c.cluster.axes = {ax("C", 1, 4, "co")};
         c.split.axes = {ax("C", 1, 4, "c")};
       },
       ""},
      {"a shift-reuse weight axis with its dpe_reg_tile",
       [](TuContraction& c) {
         // The accepted layout the following rows vary: the shift-reuse axis covers stride 1 size
         // 2, and the register tile goes on at stride 1*2=2 under the same label.
         c.shift_reuse_acc.axes = {ax("C/w", 1, 2, "c")};
         c.dpe_reg_tile.axes = {ax("C/w", 2, 2, "f")};
       },
       ""},
      {"a shift-reuse axis without a weight label",
       [](TuContraction& c) {
         // Strides and sizes are those of the accepted row; the label R in place of C/w is the one
         // difference.
         c.shift_reuse_acc.axes = {ax("R", 1, 2, "c")};
         c.dpe_reg_tile.axes = {ax("R", 2, 2, "f")};
       },
       "Wrong shift_reuse_acc patterns"},
      {"a shift-reuse axis without dpe_reg_tile",
       [](TuContraction& c) { c.shift_reuse_acc.axes = {ax("C/w", 1, 2, "c")}; },
       "Wrong shift_reuse_acc patterns"},
      {"a shift-reuse axis whose dpe_reg_tile has another label",
       [](TuContraction& c) {
         // The tile on C has stride 4 and so continues the C axis of size 4 in `acc`. Continuity
         // holds for both labels, leaving the mismatch with C/w as the fault.
         c.shift_reuse_acc.axes = {ax("C/w", 1, 2, "c")};
         c.dpe_reg_tile.axes = {ax("C", 4, 2, "f")};
       },
       "Wrong shift_reuse_acc patterns"},
      {"a shift-reuse tail on its label with two outer_acc axes of it",
       [](TuContraction& c) {
         // The strides 1, 2, 4 and 8 with sizes of 2 run on without a gap, so the row is about
         // having two outer_acc axes on the label and not about their layout.
         c.shift_reuse_acc.axes = {ax("C/w", 1, 2, "c")};
         c.dpe_reg_tile.axes = {ax("C/w", 2, 2, "f")};
         c.outer_acc.axes = {ax("C/w", 4, 2), ax("C/w", 8, 2)};
       },
       "Wrong shift_reuse_acc patterns"},
      {"shift reuse beyond the limit 7 of Bfloat16",
       [](TuContraction& c) {
         c.shift_reuse_acc.axes = {ax("C/w", 1, 2, "c")};
         c.dpe_reg_tile.axes = {ax("C/w", 2, 2, "f")};
         // The shift-reuse and tile axes are the accepted ones; this lat axis of 8 is what takes
         // the row past the limit of 7. It has a label of its own starting at stride 1, so
         // continuity is not disturbed.
         c.lat.axes = {ax("L", 1, 8, "c")};
       },
       "Wrong shift_reuse_acc patterns"},
      {"no shift-reuse limit for Float32",
       [](TuContraction& c) {
         // A type without a limit is refused, not treated as unlimited. The row stays in RowMajor
         // because Float32 in ColMajor already fails the accumulator rule, as a row above shows.
         c.dpe_element_type = ElementType(ElementKind::Float32);
         c.shift_reuse_acc.axes = {ax("C/w", 1, 2, "c")};
         c.dpe_reg_tile.axes = {ax("C/w", 2, 2, "f")};
       },
       "Wrong shift_reuse_acc patterns"},
      {"dpe_reg_tile on C and C/w",
       [](TuContraction& c) {
         // Two tile axes pass when one is on C and the other on its weight label C/w. The C axis
         // continues `acc` at stride 4, and C/w starts at stride 1.
         c.dpe_reg_tile.axes = {ax("C", 4, 2, "f"), ax("C/w", 1, 2, "f")};
       },
       ""},
      {"dpe_reg_tile on C and H",
       [](TuContraction& c) {
         // H starts at stride 1 and C continues at 4, so both labels are continuous and the
         // refusal comes from tiling two unrelated labels.
         c.dpe_reg_tile.axes = {ax("C", 4, 2, "f"), ax("H", 1, 2, "f")};
       },
       "At most one axis can be assigned to dpe_reg_tile"},
  };
  for (const VerifyCase& k : cases) expect_case(k);
}

// A capacity whose divisor does not divide the accumulator width fails the accumulator rule.
TEST(TuContractionVerify, InexactCapacityDivisor) {
  // A copy is changed and installed as a whole, so the configuration used by the other tests stays
  // as it is.
  config::Config config = contraction_config();
  // 24/16 is 1.5, so there is no whole capacity to compute; it must count as insufficient and not
  // be rounded down to 1.
  config.fp_acc_width = 24;  // Bfloat16 mac width 16 does not divide it
  config::ScopedConfigOverride scope(config);
  expect_case({"ColMajor with an inexact divisor", [](TuContraction&) {},
               "insufficient accumulator size", ReduceMode::Add, AccMajorMode::ColMajor});
  // The unchanged contraction passes under the same width of 24, which ties the failure above to
  // the ColMajor division.
  expect_case({"RowMajor does not divide by it", [](TuContraction&) {}, ""});
}

TEST(TuContractionVerify, FailureAloneIsTraced) {
  config::ScopedConfigOverride scope(contraction_config());
  // The failure is traced at Debug level, so the receiver has to be opened that far for the event
  // to be captured.
  auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Debug);
  // The trace receiver is shared by the whole process, so the previous one is kept to be put back
  // afterwards.
  auto previous = base::set_trace_receiver(receiver);
  const TuContraction valid = valid_contraction();
  EXPECT_TRUE(valid.verify(AccMajorMode::RowMajor, ReduceMode::Add).has_value());
  // Checked between the two calls, so that the one event counted at the end must come from the
  // failing check.
  EXPECT_TRUE(receiver->events.empty());
  TuContraction invalid = valid;
  // With no slice axes left the partitioning pattern is invalid, the same fault as in the row
  // without partitioning axes.
  invalid.slice.axes.clear();
  EXPECT_TRUE(invalid.verify(AccMajorMode::RowMajor, ReduceMode::Add).is_error());
  // Restored before the ASSERT below, which can leave the test early; after it, a failure would
  // leave the capturing receiver installed for later tests.
  base::set_trace_receiver(previous);
  ASSERT_EQ(receiver->events.size(), 1u);
  EXPECT_EQ(receiver->events[0].target, "npu_ir::tu_contraction");
  EXPECT_EQ(receiver->events[0].level, base::TraceLevel::Debug);
  // The event carries the printed contraction, element types and table, and not the error message,
  // which the caller already gets through the status.
  EXPECT_EQ(receiver->events[0].message, ir_common::to_string(invalid));
}

}  // namespace
}  // namespace npu::ir::contraction_testing
