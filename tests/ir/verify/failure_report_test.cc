// The report of a failed verification: the context naming the operator and listing its tensors,
// line for line, above the failing check's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "ir/verify/failure_report.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

// Checks the text that goes with a refused operator, both by calling display on a TensorList or an
// OperatorWithTensors and by letting wrap_verification_error attach it to a failed check. On the
// second route the status comes from verify_operator_kind or from Graph::add_operator, and the
// error's chain holds the report first and the check's own message second. Expected texts spell
// out the layout but take shapes and operator options from to_string, so they follow those
// printers. Some maps omit an operand, because a report must still come out when a missing tensor
// is what failed.
std::string shape_text(const TensorLike& tensor) { return ir_common::to_string(tensor.shape); }

TEST(VerifyFailureReport, ListingLineForLine) {
  // Input 3 lowered (64 one-byte elements), input 4 missing, output 5 lowered (128 bytes).
  TensorLike output = lowered(8);
  output.source = ir_common::TensorSource{ir_common::tensor_source::None{}};
  // Tensor 4 is an operand but not in the map, so it is both the cause of the failure and a line
  // of the listing. It adds nothing to the input total, which stays at the 64 bytes of tensor 3.
  const TensorLikeMap tensors = tensors_at({{3, lowered(4)}, {5, output}});
  const Operator op{"encoder/block", kind::LowLevelConcatenation{{vt(3), vt(4)}, vt(5), {}}};
  const base::Status result = wrap_verification_error(verify_operator_kind(tensors, op), tensors, op);
  ASSERT_TRUE(result.is_error());
  const std::vector<std::string> chain = result.error().chain();
  ASSERT_EQ(chain.size(), 2u);
  // The name is split at its slashes, one part to a line. The output's source was set to None and
  // prints as none, while input 3 keeps what the fixture gave it and prints as unknown. No newline
  // follows the last total.
  const std::string expected = "verification of operator failed:\n" +
                               ir_common::to_string(op.option) +
                               "\nname: encoder\n  /block\n"
                               "\n"
                               "input tensors: 2\n"
                               "  input tensor 3: " + shape_text(lowered(4)) + ", 64 B, raw_i8\n"
                               "  source: unknown\n"
                               "  input tensor 4: not found\n"
                               "  total bytes: 64\n"
                               "output tensors: 1\n"
                               "  output tensor 5: " + shape_text(output) + ", 128 B, raw_i8\n"
                               "  source: none\n"
                               "  total bytes: 128";
  EXPECT_EQ(chain[0], expected);
  EXPECT_EQ(chain[1], "no tensor exists for 4");
}

TEST(VerifyFailureReport, Listings) {
  struct Case {
    const char* what;
    std::vector<TensorIndex> indices;
    std::string expected;
  };
  // The 2 by 3 tensor of f32 takes 6 * 4 = 24 bytes and the undetermined one counts 0, so a
  // listing of both totals 24.
  const TensorLikeMap tensors = tensors_at({{1, undetermined(3)}, {2, plain({2, 3})}});
  const std::string f32 = ir_common::to_string(plain({2, 3}).shape);
  const std::vector<Case> cases = {
      {"no tensors", {}, "input tensors: 0\n  total bytes: 0"},
      {"a dynamic tensor counts 0 bytes", {vt(1), vt(2)},
       "input tensors: 2\n  input tensor 1: " + ir_common::to_string(undetermined(3).shape) +
           ", 0 B, f32\n  source: unknown\n  input tensor 2: " + f32 +
           ", 24 B, f32\n  source: unknown\n  total bytes: 24"},
      {"every tensor missing", {vt(7), vt(8)},
       "input tensors: 2\n  input tensor 7: not found\n  input tensor 8: not found\n  total bytes: 0"},
  };
  for (const Case& c : cases) {
    std::string text;
    display(text, TensorList{c.indices, tensors, "input"});
    EXPECT_EQ(text, c.expected) << c.what;
  }
}

// An operator of many operands lists its first 16 and counts them all; a shape of a huge rank is
// cut on its line.
TEST(VerifyFailureReport, LargeOperatorsGiveShortListings) {
  // All dimensions are 1, so the tensor holds one element of 4 bytes although its printed shape is
  // very long.
  const TensorLike high_rank = plain(std::vector<std::uint64_t>(100'000, 1));
  std::vector<std::pair<std::uint64_t, TensorLike>> entries{{0, high_rank}};
  std::vector<std::uint64_t> indices{0};
  for (std::uint64_t i = 1; i < 20; ++i) {
    entries.emplace_back(i, plain({2}));
    indices.push_back(i);
  }
  const TensorLikeMap tensors = tensors_at(std::move(entries));
  std::string text;
  display(text, TensorList{vts(indices), tensors, "input"});
  // The cut keeps 1000 characters, indentation included, and then gives the line's full length.
  // Byte count and type come after the shape and are lost with it; the source line that follows is
  // whole.
  const std::string huge = "  input tensor 0: " + shape_text(high_rank) + ", 4 B, f32";
  std::string expected = "input tensors: 20\n" + huge.substr(0, 1000) + "... (" +
                         std::to_string(huge.size()) + " characters)\n  source: unknown";
  for (int i = 1; i < 16; ++i) {
    expected += "\n  input tensor " + std::to_string(i) + ": " + shape_text(plain({2})) +
                ", 8 B, f32\n  source: unknown";
  }
  // The total takes in the unlisted tensors: 4 + 19 * 8 = 156, whereas the 16 listed ones alone
  // would give 4 + 15 * 8 = 124.
  expected += "\n  ... (4 more input tensors)\n  total bytes: 156";
  EXPECT_EQ(text, expected);

  // Tensor 0 is the output as well, so its long shape comes up in both listings and the size bound
  // holds only if it is cut in both.
  const Operator op{"wide", kind::Concatenation{vts(indices), vt(0), ir_common::AxisIndex{0}}};
  std::string report;
  display(report, OperatorWithTensors{op, tensors});
  EXPECT_LT(report.size(), 4000u) << report.substr(0, 200);
  EXPECT_NE(report.find("  ... (4 more input tensors)\n  total bytes: 156\noutput tensors: 1\n"),
            std::string::npos);
}

TEST(VerifyFailureReport, NameLinesAndSuccess) {
  const TensorLikeMap tensors = tensors_at({{1, plain({2})}, {2, plain({2})}});
  const Operator op{"a/b/c", kind::Bridge{vt(1), vt(2)}};
  std::string text;
  display(text, OperatorWithTensors{op, tensors});
  const std::string head = "verification of operator failed:\n" + ir_common::to_string(op.option) +
                           "\nname: a\n  /b\n  /c\n\ninput tensors: 1\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // A default status is a success, and wrapping must hand it on as one instead of building a
  // report.
  EXPECT_TRUE(wrap_verification_error({}, tensors, op).has_value());
}

// A spec around another kind has no operand lists; its report lists none instead of stopping.
TEST(VerifyFailureReport, SpecAroundAnotherKindListsNoOperands) {
  const TensorLikeMap tensors = tensors_at({{1, lowered()}, {2, lowered()}});
  // Both operands of the inner Noop are in the map, so the zero counts below come from the kind
  // and not from failed lookups.
  const Operator op{"spec", kind::CorvaneCommandSpec{isa::HalfKind::Full,
                                                     OperatorKind(kind::Noop{vt(1), vt(2)})}};
  const base::Status result = wrap_verification_error(verify_operator_kind(tensors, op), tensors, op);
  ASSERT_TRUE(result.is_error());
  const std::vector<std::string> chain = result.error().chain();
  ASSERT_EQ(chain.size(), 2u);
  const std::string tail =
      "\nname: spec\n\ninput tensors: 0\n  total bytes: 0\noutput tensors: 0\n  total bytes: 0";
  // The sizes are unsigned: for a report shorter than the tail, the subtraction below would wrap
  // and substr would throw.
  ASSERT_GE(chain[0].size(), tail.size());
  EXPECT_EQ(chain[0].substr(chain[0].size() - tail.size()), tail);
  EXPECT_EQ(chain[1], "inner must be CorvaneCommand");
}

TEST(VerifyFailureReport, RefusedOperatorLeavesTheGraphAsItWas) {
  Graph graph;
  graph.add_tensor(plain({2}));
  graph.add_tensor(plain({2}, ElementKind::Float16));
  graph.add_tensor(plain({2}));
  const std::string before = base::debug_string(graph);
  const auto refused = graph.add_operator(Operator{"bridge", kind::Bridge{vt(0), vt(1)}});
  ASSERT_TRUE(refused.is_error());
  const std::vector<std::string> chain = refused.error().chain();
  ASSERT_EQ(chain.size(), 2u);
  std::string context;
  display(context, OperatorWithTensors{Operator{"bridge", kind::Bridge{vt(0), vt(1)}}, graph.tensors});
  EXPECT_EQ(chain[0], context);
  EXPECT_EQ(chain[1], "tensor0(Float32) should have the same type with that of tensor1(Float16)");
  EXPECT_EQ(base::debug_string(graph), before);
  // Tensors 0 and 2 agree in shape and element type, so the bridge goes in: the refusal left
  // nothing behind that blocks a later insertion.
  EXPECT_TRUE(graph.add_operator(Operator{"bridge", kind::Bridge{vt(0), vt(2)}}).has_value());
}

}  // namespace
}  // namespace npu::ir::verify_testing
