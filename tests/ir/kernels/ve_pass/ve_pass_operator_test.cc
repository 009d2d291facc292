// The LowLevelVePassOps operator: its multi-pass program goes through the operator's JSON form
// and back, and a copy owns its own program.
#include <gtest/gtest.h>

#include <string>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/ops/operator.h"
#include "tests/ir/kernels/ve_pass/ve_pass_fixtures.h"

namespace npu::ir::testing {
namespace {

// The two inputs agree with the "num_inputs":2 that the test below expects from the fixture's
// program.
Operator ve_pass_operator_sample() {
  auto program = base::from_json_text<VeMultiPass>(
      ve_pass_fixtures::compact_fixture_text("ve_multi_pass.json"));
  // EXPECT is used because ASSERT expands to a plain return, which does not compile in a function
  // that returns a value.
  EXPECT_TRUE(program.has_value());
  EXPECT_EQ(program->pass_contexts.size(), 2u);
  using ir_common::TensorIndex;
  return Operator{"passes", kind::LowLevelVePassOps{{TensorIndex{1}, TensorIndex{2}},
                                                   TensorIndex{3}, std::move(program).value()}};
}

TEST(VePassOperator, ReadsBackThroughTheOperatorReader) {
  const Operator op = ve_pass_operator_sample();
  const std::string text = base::to_json_string(op);
  // Only the start of the text is pinned: the operator's key, tensor indices as plain numbers, and
  // the program under "inner". The rest is covered by the comparisons after the read.
  EXPECT_NE(text.find(R"({"LowLevelVePassOps":{"inputs":[1,2],"output":3,"inner":{"num_inputs":2,"pass_contexts":[{"ve_pass":)"),
            std::string::npos)
      << text;
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  auto read = Operator::from_value(*value);
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_EQ(*read, op);
  EXPECT_EQ(base::to_json_string(*read), text);
}

TEST(VePassOperator, CopyIsEqualAndIndependent) {
  const Operator op = ve_pass_operator_sample();
  Operator copy = op;
  EXPECT_EQ(copy, op);
  auto* copied = copy.option.get_if<kind::LowLevelVePassOps>();
  ASSERT_NE(copied, nullptr);
  // The program is reached through `inner`; if a copy shared it with the source, clearing the
  // nodes here would empty them in `op` too, and both checks below would fail.
  copied->inner->pass_contexts[1].ve_pass.nodes.clear();
  EXPECT_NE(copy, op);
  // The second pass of the fixture has exactly one node.
  EXPECT_EQ(op.option.get_if<kind::LowLevelVePassOps>()->inner->pass_contexts[1].ve_pass.nodes.size(), 1u);
}

}  // namespace
}  // namespace npu::ir::testing
