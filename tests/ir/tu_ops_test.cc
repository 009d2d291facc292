// The tensor-unit operator: its units printed, written and read back through the operator
// reader, and its compile-time scratchpads, the last side inputs of each unit's operand group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "tests/tu/unit/unit_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::TensorIndex;
using namespace tu::unit_fixtures;

TensorIndex tu_ops_t(std::uint32_t n) { return TensorIndex{n}; }

TEST(TuOps, UnitsPrintAndRoundTripThroughTheOperatorReader) {
  // The override is a named local so that it stays in place until the test ends; an unnamed
  // temporary would be destroyed at once.
  config::ScopedConfigOverride config(unit_config());
  kind::LowLevelTuOps ops;
  ops.inputs = {tu_ops_t(1), tu_ops_t(2)};
  ops.output = tu_ops_t(3);
  ops.inner.emplace_back(minimal_unit());
  ops.inner.emplace_back(full_unit());
  const Operator op{"tu ops", OperatorKind(std::move(ops))};
  const std::string printed = base::debug_string(op.option);
  EXPECT_TRUE(
      printed.starts_with("LowLevelTuOps { inputs: [TensorIndex(1), TensorIndex(2)], "
                          "output: TensorIndex(3), inner: [TensorUnit { fetch_sequencer: "))
      << printed;
  // The prefix above covers only the first unit; this separator shows that a second one is printed
  // after it.
  EXPECT_NE(printed.find("}, TensorUnit { fetch_sequencer: "), std::string::npos);
  const std::string text = base::to_json_string(op);
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  auto read = Operator::from_value(*value);
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_EQ(*read, op);
  // Comparing the text as well catches a value that reads back equal but is written differently.
  EXPECT_EQ(base::to_json_string(*read), text);
}

// 3 inputs with 1 side input: an indirect loop with a tensor register-file load.
tu::TensorUnit tu_ops_indirect_unit() {
  tu::TensorUnit unit = minimal_unit();
  unit.fetch_sequencer.fetch_mode = {tu::fetch_mode::IndirectLoop{}};
  // Only this part comes from the full unit; everything else stays minimal.
  unit.load_tensor_register_file = full_unit().load_tensor_register_file;
  return unit;
}

// 3 inputs with 2 side inputs: a table look-up.
tu::TensorUnit tu_ops_table_unit() {
  tu::TensorUnit unit = minimal_unit();
  unit.fetch_sequencer.fetch_mode = {tu::fetch_mode::TableLookUp{}};
  return unit;
}

TEST(TuOps, CompileTimeScratchpadsAreTheLastSideInputsOfEachGroup) {
  config::ScopedConfigOverride config(unit_config());
  kind::LowLevelTuOps ops;
  // Units take consecutive groups in order. Unit 0 takes 10, 11 and 12, with 12 as its one side
  // input; unit 1 takes 13, 14 and 15, with 14 and 15 as its two. The expected list joins those
  // side inputs.
  ops.inputs = {tu_ops_t(10), tu_ops_t(11), tu_ops_t(12), tu_ops_t(13), tu_ops_t(14), tu_ops_t(15)};
  ops.inner.emplace_back(tu_ops_indirect_unit());
  ops.inner.emplace_back(tu_ops_table_unit());
  const OperatorKind kind(ops);
  EXPECT_EQ(kind.compile_time_scratchpads().value(),
            (std::vector<TensorIndex>{tu_ops_t(12), tu_ops_t(14), tu_ops_t(15)}));
  EXPECT_EQ(kind.scratchpads().value(), kind.compile_time_scratchpads().value());

  // The kind above holds its own copy, so shrinking ops affects only the one built next. Unit 1
  // needs inputs up to 3 + 3 = 6 and 5 remain, so the whole query fails instead of returning unit
  // 0's scratchpad alone.
  ops.inputs.pop_back();
  auto short_one = OperatorKind(ops).compile_time_scratchpads();
  ASSERT_TRUE(short_one.is_error());
  EXPECT_EQ(short_one.error().message(), "tensor unit 1 takes inputs up to 6 of the 5 inputs");
}

}  // namespace
}  // namespace npu::ir
