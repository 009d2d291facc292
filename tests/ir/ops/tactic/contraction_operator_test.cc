// The LowLevelTuContraction operator with its contraction: the operator's JSON form both ways,
// its debug form, its graphviz node's tables and its details in the DFG text.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/graph/print/operator_text.h"
#include "ir/kernels/ein_ops.h"
#include "ir/kernels/vector_ops.h"
#include "ir/ops/operator.h"
#include "ir_common/types/display.h"
#include "tests/ir/kernels/program_fixtures.h"
#include "tests/ir/ops/tactic/contraction_fixtures.h"
#include "tu/compute/dpe_modes.h"
#include "tu/records/segments.h"
#include "utils/graphviz.h"

namespace npu::ir::contraction_testing {
namespace {

namespace pf = program_fixtures;
using ir_common::TensorIndex;

// Builds one LowLevelTuContraction and compares the forms it takes outside memory: JSON written
// and read back, debug text, the graphviz node and the details in the graph's text. The flag
// decides whether the operator carries a vector program, and the JSON and graphviz tests run both
// ways. The contraction inside comes from valid_contraction(), which builds an equal value on each
// call, so tests can print a second copy to get the expected text.
kind::LowLevelTuContraction contraction_kind(bool with_vector_ops) {
  kind::OptVectorOps vector_ops;
  if (with_vector_ops) {
    // A single definition, Exp of 3 stored as 4, is enough for the optional to hold a program.
    // Without it the field prints as None.
    vector_ops = VectorOps(pf::program({3}, {pf::def(4, pf::unary(VeUnaryOp::Exp, pf::t(3)))}));
  }
  // The segment's three lists are empty and only its flag is set, which keeps the expected JSON
  // and debug text short.
  tu::EinsumSegmentInfo segments{true, {tu::RegisterFileSegment{{}, {}, {}, true}}};
  // The tensor indexes 1, 2, 5 and 3 all differ, as do the padding and sliding numbers within
  // their groups, so two swapped fields show up in the debug text.
  return kind::LowLevelTuContraction{
      TensorIndex{1},
      TensorIndex{2},
      {TensorIndex{5}},
      TensorIndex{3},
      valid_contraction(),
      {1, 2},
      ReduceMode::Max,
      {{ir_common::AxisTag::label_stride("H", 1), {1, 2, 3, 4}}},
      std::move(vector_ops),
      AccMajorMode::ColMajor,
      ir_common::ZeroPointSource{ir_common::zero_point_source::None{}},
      ir_common::ZeroPointSource{ir_common::zero_point_source::None{}},
      std::move(segments)};
}

TEST(ContractionOperator, JsonReadsBackEqual) {
  for (bool with_vector_ops : {false, true}) {
    const Operator op{"contraction", contraction_kind(with_vector_ops)};
    const std::string text = base::to_json_string(op);
    // The fragments include the quotes and the trailing comma, so they pin the key, the variant's
    // spelling and the fact that another field follows.
    EXPECT_NE(text.find(R"("reduce_mode":"Max",)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("acc_major_mode":"ColMajor",)"), std::string::npos) << text;
    EXPECT_NE(
        text.find(
            R"("segment_info":{"separate_vector_ops":true,"segments":[{"common_segment_info":[],)"),
        std::string::npos)
        << text;
    auto value = base::parse_json_text(text);
    ASSERT_TRUE(value.has_value());
    auto read = Operator::from_value(*value);
    ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
    EXPECT_EQ(*read, op);
    // Writing the read operator again also catches a difference that operator equality might not
    // notice.
    EXPECT_EQ(base::to_json_string(*read), text);
  }
}

TEST(ContractionOperator, DebugFormShowsThePrintedContraction) {
  const OperatorKind kind = contraction_kind(false);
  // The operator's debug form embeds the contraction as its printed text, not as a nested debug
  // structure, so the expected string is spliced together around it.
  const std::string printed = ir_common::to_string(valid_contraction());
  EXPECT_EQ(base::debug_string(kind),
            "LowLevelTuContraction { input: TensorIndex(1), filter: TensorIndex(2), vrfs: "
            "[TensorIndex(5)], output: TensorIndex(3), inner: " +
                printed +
                ", tail_padding: (1, 2), reduce_mode: Max, slidings: [(LabelStride { label: "
                "AxisTagLabel { inner: "
                "\"H\" }, stride: 1 }, (1, 2, 3, 4))], "
                "vector_ops: None, acc_major_mode: ColMajor, input_zero_point: None, "
                "filter_zero_point: None, segment_info: EinsumSegmentInfo { separate_vector_ops: "
                "true, segments: [RegisterFileSegment(common=[], trf_only=[], vrf_only=[], "
                "replace_trf=true)] } }");
}

TEST(ContractionOperator, GraphvizNodeShowsContractionThenVectorOps) {
  for (bool with_vector_ops : {false, true}) {
    const kind::LowLevelTuContraction contraction = contraction_kind(with_vector_ops);
    const Operator op{"contraction", contraction};
    std::string node;
    op.write_graphviz_node(node, OperatorIndex{0}, 0, "g_operator0");
    // The expected fragment is rendered from the contraction's own table, so the test depends on
    // the node embedding that table and not on the table's layout.
    const std::size_t table = node.find(utils::table_to_html(contraction.inner->to_table()));
    ASSERT_NE(table, std::string::npos) << node;
    if (with_vector_ops) {
      const std::string program = utils::table_to_html((*contraction.vector_ops)->to_table());
      EXPECT_GT(node.find(program), table) << node;
    } else {
      // With no vector program the contraction's table is the only detail table.
      EXPECT_EQ(op.option.detail_tables().size(), 1u);
    }
  }
}

TEST(ContractionOperator, TextDetailsAreThePrintedContraction) {
  const Operator op{"contraction", contraction_kind(false)};
  // The details are the label on a line of its own, then the same printed text that the debug form
  // embeds.
  EXPECT_EQ(operator_details(op), "inner:\n" + ir_common::to_string(valid_contraction()));
}

}  // namespace
}  // namespace npu::ir::contraction_testing
