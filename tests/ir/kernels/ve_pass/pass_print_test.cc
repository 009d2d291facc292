// The printed forms of a pass's pieces, the line form of a pass and the table of a multi-pass
// program, under an access width of 8 (the layout steps the listings show).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/global_config.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/ve_pass/ways.h"
#include "ir/ops/operator.h"
#include "tests/ir/kernels/ve_pass/ve_pass_fixtures.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"
#include "utils/graphviz.h"

namespace npu::ir {
namespace {

using namespace ir_common::testing;
using ir_common::AxisClass;
using ir_common::MultiShape;
using ir_common::to_string;

// Fixes the text produced for passes at four levels: single pieces, nodes, the line form of a pass
// and the table of a multi-pass program. listed_pass supplies the pass, and two_pass_program
// builds its two contexts from that, so a change to the first reaches most of the later
// expectations. The printing runs the layout steps, which makes the text depend on the access
// width and needs the fixture's configuration while shapes are packed and printed. The Graphviz
// test closes the chain by looking for the program's table inside an operator's node.
config::Config print_config() {
  config::Config config;
  config.num_clusters = 1;
  config.num_slices = 2;
  config.ve_max_access_width = 8;
  return config;
}

// The override is a member, so it covers the whole test body, including the calls to listed_pass,
// whose packing needs the width.
class VePassPrintTest : public ::testing::Test {
  config::ScopedConfigOverride config_{print_config()};
};

// The valid condition comes first here because each branch needs one, while the aggregate expects
// it last, after the two optional operands.
VePassBranch branch(ValidBranch valid, std::optional<VeOperand> operand = std::nullopt,
                    std::optional<VeScalar> operand2 = std::nullopt) {
  return {std::move(operand), std::move(operand2), std::move(valid)};
}
ValidBranch ids(std::vector<std::uint64_t> numbers) {
  // valid_branch::ValidBranch is only the list of ids. The return wraps it in the outer
  // ValidBranch, which can also hold a group, a bitmap or ValidAlways.
  valid_branch::ValidBranch listed;
  for (std::uint64_t n : numbers) listed.ids.push_back(BranchId{n});
  return {listed};
}
VeOperand constant(VeScalar v) { return {ve_operand::Const{v}}; }
// The ALU number is a parameter because it selects the name printed in front of the operation.
VePassNode node(std::uint64_t alu, PassOp op, std::vector<VePassBranch> branches = {}) {
  return {AluId{alu}, std::move(op), std::move(branches)};
}

TEST_F(VePassPrintTest, Pieces) {
  // Operand positions print as a side: 0 is %l, while 1 and 5 both print %r, so {1, 5} gives "%r +
  // %r", and no positions give an empty string. Bitmaps print in binary without leading zeros, so
  // 5 becomes 0b101. A branch keeps the space after its bracket even when nothing follows, and a
  // second operand keeps its comma without a first one, as in "[0b11] ,3i". A branch log register
  // prints BrLogId7 by itself but BrLogId(1) inside a load.
  const std::pair<std::string, std::string> cases[] = {
      {to_string(MultiPassOperand::external(0)), "Input0"},
      {to_string(MultiPassOperand::internal(2)), "Internal2"},
      {to_string(GenBranch{gen_branch::WithNone{}}), "none"},
      {to_string(GenBranch{gen_branch::WithLog{}}), "log"},
      {to_string(GenBranch{gen_branch::WithBranchDecls{
           {{{BranchId{0}, {ve_predicate::True{}}}, {BranchId{1}, {ve_predicate::True{}}}}}}}),
       "[0: true, 1: true]"},
      {to_string(AugBranch{aug_branch::WithCount{4}}), "count 4"},
      {to_string(AugBranch{aug_branch::WithValid{}}), "valid"},
      {to_string(VeRegister::vrf(7)), "VrfId(7)"},
      {to_string(VeRegister::br_log(7)), "BrLogId7"},
      {to_string(VeRegister::scalar_reg_sram(7)), "ScalarSramId(7)"},
      {to_string(VeRegister::vacc(1, 4)), "VaccId(1, 4)"},
      {to_string(ids({0, 2, 3})), "0,2,3"},
      {to_string(ids({})), ""},
      {to_string(ValidBranch{valid_branch::ValidGroup{{1}}}), "G1"},
      {to_string(ValidBranch{valid_branch::ValidBitmap{5}}), "0b101"},
      {to_string(ValidBranch{valid_branch::ValidBitmap{0}}), "0b0"},
      {to_string(ValidBranch{valid_branch::ValidAlways{}}), "true"},
      {to_string(constant(VeScalar::i32(-3))), "-3i"},
      {to_string(VeOperand{ve_operand::Load{VeRegister::vrf(2), std::nullopt}}),
       "LoadVrf { id: VrfId(2) }"},
      {to_string(VeOperand{ve_operand::Load{VeRegister::br_log(1), in_slice({plain("C", 8)})}}),
       "LoadBrLog { id: BrLogId(1) }([InSlice: [C_1=8]] (0))"},
      {to_string(VeOperand{ve_operand::Cached{GroupId{1}}}), "Cached(G1)"},
      {to_string(VeOperand{ve_operand::Cached{}}), "Cached"},
      {to_string(PassOp{pass_op::Ternary{VeFmaOp::FmaF, {0, 1, 2}}}), "fma, pos:[0, 1, 2]"},
      {to_string(PassOp{pass_op::Binary{VeBinaryOp::MulFxp, {0, 1}}}), "%l *_fxp %r"},
      {to_string(PassOp{pass_op::Binary{VeBinaryOp::AddF, {1, 5}}}), "%r + %r"},
      {to_string(PassOp{pass_op::Binary{VeBinaryOp::AddF, {}}}), ""},
      {to_string(PassOp{pass_op::Unary{VeUnaryOp::NegExp}}), "neg_exp"},
      {to_string(PassOp{pass_op::WriteCache{}}), "WriteCache"},
      {to_string(PassOp{pass_op::FxpToFp{16}}), "ToFp(fxp_int:16)"},
      {to_string(PassOp{pass_op::FpToFxp{8}}), "ToFxp(fxp_int:8)"},
      {to_string(PassOp{pass_op::Filter{true, true}}), "Filter"},
      {to_string(PassOp{pass_op::WriteVrf{}}), "WriteVrf"},
      {to_string(PassOp{pass_op::Split{VeBufferingMode::Bypass}}), "SplitByPass"},
      {to_string(PassOp{pass_op::Concat{VeBufferingMode::Buffering}}), "ConcatBuffering"},
      {to_string(PassOp{pass_op::LocalReduce{
           {VeLocalReduceOp::LocalReduceAddFxpSat, VeLocalReduceOp::LocalReduceMaxI},
           {"C", "W"},
           true,
           VeStoreMode::Blocking}}),
       "LReduce(+_fxp_sat,max_i) [axes=C W]"},
      {to_string(PassOp{pass_op::GlobalReduce{VeGlobalReduceOp::GlobalReduceAddF, 4, true}}),
       "GReduceAddF [ratio=4]"},
      {to_string(branch({valid_branch::ValidAlways{}})), "[true] "},
      {to_string(branch(ids({0, 1}), constant(VeScalar::i32(2)))), "[0,1] %r=2i"},
      {to_string(branch({valid_branch::ValidGroup{{0}}}, VeOperand{ve_operand::Cached{}},
                        VeScalar::f32(1.5f))),
       "[G0] %r=Cached,1.5f"},
      {to_string(branch({valid_branch::ValidBitmap{3}}, std::nullopt, VeScalar::i32(3))),
       "[0b11] ,3i"},
      {to_string(branch({valid_branch::ValidBitmap{0}})), "[0b0] "},
      {to_string(branch(ids({}))), "[] "},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST_F(VePassPrintTest, Nodes) {
  // Every branch is followed by a comma and a space, the last one included, so the expected text
  // ends in ", ".
  EXPECT_EQ(to_string(node(10, {pass_op::Ternary{VeFmaOp::FmaF, {0, 1}}},
                           {branch(ids({0}), constant(VeScalar::f32(1.5f))),
                            branch(ids({1}), constant(VeScalar::f32(2.5f)))})),
            "FpFma: fma, pos:[0, 1] [0] %r=1.5f, [1] %r=2.5f, ");
  // A node without branches still ends in the space after its operation.
  EXPECT_EQ(to_string(node(30, {pass_op::Concat{VeBufferingMode::Bypass}})),
            "ConcatLayer: ConcatByPass ");
  // An id past the last ALU prints the error in place of the ALU's name.
  EXPECT_EQ(to_string(node(31, {pass_op::WriteVrf{}}, {branch({valid_branch::ValidAlways{}})})),
            "<error: AluId(31) is not alu id>: WriteVrf [true] , ");
}

VePass listed_pass() {
  VePass pass;
  pass.input_shape = in_slice({plain("C", 3), plain("W", 16)});
  // ve_way packs the shape in place, so the listing starts with W as W_8=2 and W_1=8 and not as 16
  // lanes.
  EXPECT_TRUE(ve_way(pass.input_shape).has_value());
  pass.input_element_type = ir_common::ElementType(ir_common::ElementKind::Float32);
  // The stored output shape, the output type, the log flag, the branch count and the cache type
  // and size are set to distinct values but do not appear in the line form. If one began to be
  // printed, the exact comparison would fail.
  pass.output_shape = in_slice({plain("Z", 1)});
  pass.output_element_type = ir_common::ElementType(ir_common::ElementKind::Int8);
  pass.write_log = true;
  pass.num_branch_ids = 5;
  pass.cache_element_type = ir_common::ElementType(ir_common::ElementKind::Int8);
  pass.cache_size_in_8way = 9;
  pass.nodes = {node(12, {pass_op::Unary{VeUnaryOp::Exp}}),
                node(19, {pass_op::Split{VeBufferingMode::Buffering}}),
                node(21, {pass_op::GlobalReduce{VeGlobalReduceOp::GlobalReduceAddF, 2, false}}),
                node(30, {pass_op::Concat{VeBufferingMode::Bypass}})};
  return pass;
}

TEST_F(VePassPrintTest, LineFormOfAPass) {
  // Exp leaves the shape, Split adds the half way, the global reduction fails (its error takes
  // the shape's line) and Concat goes on from the split shape.
  EXPECT_EQ(
      to_string(listed_pass()),
      "gen_branch: none\n"
      "aug_branch: none\n"
      "is_valid_count_simulated_by_branch: false\n"
      "[InSlice: [C_1=3, W_8=2, <ve_way>W_1=8<ve_way>]] (0)\n"
      "FpExp: exp \n"
      "SplitLayer: SplitBuffering \n"
      "[InSlice: [C_1=3, W_8=2, <ve_way>W_4=2, <ve_fp_way>[W_1=4<ve_way>]=4<ve_fp_way>]] (0)\n"
      "GReduceAdd: GReduceAddF [ratio=2] \n"
      "<error: not yet implemented>\n"
      "ConcatLayer: ConcatByPass \n"
      "[InSlice: [C_1=3, W_4=4, <ve_way>[[W_1=4]+4]=8<ve_way>]] (0)\n");

  VePass full = listed_pass();
  // Only Exp remains, which drops the failing step and leaves the listing to the optional lines.
  // These appear only when their field is set, and the register shapes print in the order they
  // were added.
  full.nodes.resize(1);
  full.gen_branch = {gen_branch::WithLog{}};
  full.aug_branch = {aug_branch::WithCount{2}};
  full.is_valid_count_simulated_by_branch = true;
  full.branch_log_shape = in_slice({plain("B", 2)});
  full.rhs_shapes = {{VeRegister::vrf(0), in_slice({plain("C", 3)})},
                     {VeRegister::scalar_reg_sram(1), in_slice({plain("S", 1)})}};
  full.cache_shape = in_slice({plain("K", 4)});
  EXPECT_EQ(to_string(full),
            "gen_branch: log\n"
            "aug_branch: count 2\n"
            "is_valid_count_simulated_by_branch: true\n"
            "branch_log: [InSlice: [B_1=2]] (0)\n"
            "VrfId(0): [InSlice: [C_1=3]] (0)\n"
            "ScalarSramId(1): [InSlice: [S_1=1]] (0)\n"
            "cache_shape: [InSlice: [K_1=4]] (0)\n"
            "[InSlice: [C_1=3, W_8=2, <ve_way>W_1=8<ve_way>]] (0)\n"
            "FpExp: exp \n");
}

// Two passes of two nodes; the first reads Input0 from a layout other than its own (twice, as
// the second pass reads it too), the last writes back into another layout.
VeMultiPass two_pass_program() {
  VePassWithContext first;
  first.ve_pass = listed_pass();
  // Keeps Exp and Split and drops the failing global reduction, so every layout step of the
  // program succeeds.
  first.ve_pass.nodes.resize(2);
  first.lhs = MultiPassOperand::external(0);
  // In SRAM each row of W is padded to 32.
  first.input_shape = in_slice({plain("C", 3), packed(0, {plain("W", 16)}, 16)});
  first.rhs_map.vrfs = {MultiPassOperand::external(1)};

  // The copy takes over lhs and input_shape, so both passes read Input0 from the same padded
  // layout. What differs in the second pass has to be set again below.
  VePassWithContext second = first;
  second.ve_pass.gen_branch = {
      gen_branch::WithBranchDecls{{{{BranchId{0}, {ve_predicate::True{}}}}}}};
  second.ve_pass.nodes = {
      node(13, {pass_op::Binary{VeBinaryOp::MulF, {0, 1}}},
           {branch({valid_branch::ValidAlways{}},
                   VeOperand{ve_operand::Load{VeRegister::vrf(0), std::nullopt}})}),
      node(29, {pass_op::WriteVrf{}})};
  second.rhs_map.vrfs = {MultiPassOperand::internal(1)};
  second.rhs_map.scalar_reg_srams = {MultiPassOperand::external(2)};
  // With 8 lanes against the 16 the pass derives, this layout forces a write-back, which gives the
  // table its Write rows.
  second.output_shape = in_slice({plain("C", 3), plain("W", 8)});

  VeMultiPass program;
  program.num_inputs = 3;
  program.pass_contexts = {first, second};
  return program;
}

TEST_F(VePassPrintTest, TableOfAMultiPassProgram) {
  const VeMultiPass program = two_pass_program();
  // table() ends without a line break while the fixture text has one, hence the added "\n".
  EXPECT_EQ(program.table() + "\n", ve_pass_fixtures::fixture_text("ve_multi_pass_table.txt"));
  const auto rows = program.table_rows();
  // A register's number is its place in the rhs_map list, and the operand follows the colon. The
  // only vrfs entry is Internal(1), so it prints as VrfId(0):Internal1.
  const std::array<std::string, 3> inputs = {
      "#1", "Inputs", "lhs:Input0, VrfId(0):Internal1, ScalarSramId(0):Input2"};
  EXPECT_NE(std::find(rows.begin(), rows.end(), inputs), rows.end());
}

TEST_F(VePassPrintTest, TableRowsLeftOut) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the edits capture nothing and change only the
    // program they are given.
    void (*edit)(VeMultiPass&);
    std::vector<std::string> first_cells;  // the first cell of every row
  };
  // Read rows appear only when the SRAM layout differs from the pass's input, and once for both
  // passes when they share an lhs. Plain C=3, W=16 counts as equal to the packed input, so the
  // split into ways is not seen as a difference.
  const Case cases[] = {
      {"no context reads from SRAM",
       [](VeMultiPass& p) {
         for (auto& context : p.pass_contexts) context.input_shape.reset();
       },
       {"VePass", "", "#0", "#0", "#0", "#0", "", "#1", "#1", "#1", "#1", "#1", "", "Write",
        "Write"}},
      {"SRAM layout equal to the pass's, last output absent",
       [](VeMultiPass& p) {
         for (auto& context : p.pass_contexts) {
           context.input_shape = in_slice({plain("C", 3), plain("W", 16)});
         }
         p.pass_contexts[1].output_shape.reset();
       },
       {"VePass", "", "#0", "#0", "#0", "#0", "", "#1", "#1", "#1", "#1", "#1"}},
      {"written back as derived",
       [](VeMultiPass& p) {
         // This equals the shape the pass derives, not the Z of size 1 stored as its output shape,
         // so the write-back is compared with the derived shape.
         p.pass_contexts[1].output_shape = in_slice({plain("C", 3), plain("W", 16)});
       },
       {"Read Input0", "Read Input0", "", "VePass", "", "#0", "#0", "#0", "#0", "", "#1", "#1",
        "#1", "#1", "#1"}},
      {"no contexts", [](VeMultiPass& p) { p.pass_contexts.clear(); }, {"VePass"}},
      {"a second lhs reads again",
       [](VeMultiPass& p) {
         // The layout is the same but the operand is another one, so a second group of Read rows
         // is expected.
         p.pass_contexts[1].lhs = MultiPassOperand::internal(0);
         p.pass_contexts[1].output_shape.reset();
       },
       {"Read Input0", "Read Input0", "", "Read Internal0", "Read Internal0", "", "VePass", "",
        "#0", "#0", "#0", "#0", "", "#1", "#1", "#1", "#1", "#1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row edits a new program, so no change carries over to the next one.
    VeMultiPass program = two_pass_program();
    c.edit(program);
    std::vector<std::string> first_cells;
    for (const auto& row : program.table_rows()) first_cells.push_back(row[0]);
    EXPECT_EQ(first_cells, c.first_cells);
  }
  VeMultiPass empty;
  // A program without contexts still prints its header row, and the unnamed third column is as
  // narrow as its padding.
  EXPECT_EQ(empty.table(), "+--------+------+--+\n| VePass | Inst |  |\n+--------+------+--+");
}

TEST_F(VePassPrintTest, GraphvizNodeShowsTheProgramTable) {
  const VeMultiPass program = two_pass_program();
  const Operator op{"passes", kind::LowLevelVePassOps{
                                  {ir_common::TensorIndex{1}}, ir_common::TensorIndex{2}, program}};
  EXPECT_EQ(to_string(op.option), "LowLevelVePassOps");
  std::string node_text;
  op.write_graphviz_node(node_text, OperatorIndex{4}, 0, "g_operator0");
  // Only the presence of the table is checked, so the rest of the node's text may change freely.
  // The HTML is built from the same program, which keeps the table's content out of this test.
  EXPECT_NE(node_text.find(utils::table_to_html(program.to_table())), std::string::npos)
      << node_text;
}

}  // namespace
}  // namespace npu::ir
