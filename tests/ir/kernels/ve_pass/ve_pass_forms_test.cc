// The written and debug forms of vector-engine passes and multi-pass programs: exact texts of
// small values, and every fixture read, written back byte for byte and read again equal.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "tests/ir/kernels/ve_pass/ve_pass_fixtures.h"

namespace npu::ir::testing {
namespace {

using ve_pass_fixtures::compact_fixture_text;

// The lists of ve_pass_parts.json: every variant of every union of a pass.
struct VePassPartsFixture {
  std::vector<VeRegister> registers;
  std::vector<PassOp> pass_ops;
  std::vector<VeOperand> operands;
  std::vector<ValidBranch> valid_branches;
  std::vector<VePassBranch> pass_branches;
  std::vector<GenBranch> gen_branches;
  std::vector<AugBranch> aug_branches;
  std::vector<CacheWriteBackOption> write_back_options;
  std::vector<MultiPassOperand> multi_pass_operands;

  // Compares the nine lists element by element and in order; expect_fixture_round_trip needs it to
  // compare its first and second reads.
  bool operator==(const VePassPartsFixture&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using F = VePassPartsFixture;
    // The written text has to equal the compacted fixture, so the order of these fields and the
    // order of the keys in ve_pass_parts.json must agree. A new list needs a member, an entry here
    // and a key at the same place in the fixture.
    return record<F>("VePassPartsFixture", field("registers", &F::registers),
                     field("pass_ops", &F::pass_ops), field("operands", &F::operands),
                     field("valid_branches", &F::valid_branches),
                     field("pass_branches", &F::pass_branches),
                     field("gen_branches", &F::gen_branches),
                     field("aug_branches", &F::aug_branches),
                     field("write_back_options", &F::write_back_options),
                     field("multi_pass_operands", &F::multi_pass_operands));
  }
};

// Reads the fixture, writes it back (the fixture's own text, blanks aside), reads that again.
template <class T>
void expect_fixture_round_trip(const char* name) {
  // One test calls this helper for several fixtures, and a failure below reports the same source
  // line for each of them; the trace adds the fixture's name.
  SCOPED_TRACE(name);
  // Compacting also drops blanks inside JSON strings. The comparison below still holds for such a
  // fixture, because the value is read from the compacted text as well.
  const std::string text = compact_fixture_text(name);
  auto first = base::from_json_text<T>(text);
  // ASSERT returns from this helper alone, so a fixture that can't be read does not keep the
  // calling test from trying the next ones. It also keeps the dereferences below from touching an
  // absent value.
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  const std::string written = base::to_json_string(*first);
  // Comparing texts finds a key that the reader ignores or the writer puts elsewhere. Comparing
  // two read values would miss both, since each read would lose the same thing.
  EXPECT_EQ(written, text);
  auto second = base::from_json_text<T>(written);
  ASSERT_TRUE(second.has_value()) << second.error().to_string();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(base::debug_string(*second), base::debug_string(*first));
}

// The fixture's name does not select the type: the template argument has to match the object at
// the top of the file.
TEST(VePassForms, FixturesRoundTrip) {
  expect_fixture_round_trip<VePassPartsFixture>("ve_pass_parts.json");
  expect_fixture_round_trip<VePass>("ve_pass_full.json");
  expect_fixture_round_trip<VePass>("ve_pass_bare.json");
  expect_fixture_round_trip<VeMultiPass>("ve_multi_pass.json");
}

// Fixtures that differ in one place read as different values: equality sees every field.
TEST(VePassForms, EqualityComparesEveryField) {
  auto full = base::from_json_text<VePass>(compact_fixture_text("ve_pass_full.json"));
  ASSERT_TRUE(full.has_value());
  // The edits index rhs_shapes[1], nodes[1] and nodes[0].branches[1] without a check, so
  // ve_pass_full.json must keep at least two right-hand shapes, two nodes and two branches in its
  // first node. Each edit must also really change the value: if the fixture came to hold what an
  // edit writes, EXPECT_NE would fail although equality works.
  const std::vector<void (*)(VePass&)> edits = {
      [](VePass& p) { p.rhs_shapes[1].first = VeRegister::vacc(1, 5); },
      [](VePass& p) { p.cache_size_in_8way.reset(); },
      [](VePass& p) { p.nodes[0].alu_id.inner = 1; },
      [](VePass& p) { p.nodes[1].pass_op = PassOp{pass_op::WriteCache{}}; },
      [](VePass& p) { p.nodes[0].branches[1].valid_branch_ids = ValidBranch{valid_branch::ValidBitmap{4}}; },
      [](VePass& p) { p.aug_branch = AugBranch{aug_branch::WithCount{3}}; },
      [](VePass& p) { p.cache_write_back_option = CacheWriteBackOption::WriteBack; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    // A fresh copy for each edit keeps the differences apart; on a shared copy the first edit
    // alone would make all later comparisons pass.
    VePass edited = *full;
    edits[i](edited);
    // The index counts from 0 in the order of the list, so "edit 2" is the change of alu_id.
    EXPECT_NE(edited, *full) << "edit " << i;
  }
}

TEST(VePassForms, WrittenTexts) {
  // The empty third member is the branch list, which is written as [] and not left out.
  const VePassNode node{AluId{10}, PassOp{pass_op::Unary{VeUnaryOp::Exp}}, {}};
  EXPECT_EQ(base::to_json_string(node),
            R"({"alu_id":10,"pass_op":{"Unary":{"op":"Exp"}},"branches":[]})");
  // An absent optional is written as null with its key kept, because the reader reports a missing
  // key as an error.
  const VeOperand load{ve_operand::Load{VeRegister::vacc(1, 4), std::nullopt}};
  EXPECT_EQ(base::to_json_string(load), R"({"Load":{"id":{"Vacc":{"id":1,"row_id":4}},"reshape_as":null}})");
  // External carries its index directly as the value of the key, where Load and Unary carry an
  // object of named fields.
  EXPECT_EQ(base::to_json_string(MultiPassOperand::external(0)), R"({"External":0})");
  // A kind without payload is written as a bare string. The reader also takes {"WriteVrf":5}, so
  // that spelling would not come back unchanged.
  EXPECT_EQ(base::to_json_string(PassOp{pass_op::WriteVrf{}}), R"("WriteVrf")");
  EXPECT_EQ(base::to_json_string(ValidBranch{valid_branch::ValidGroup{GroupId{2}}}),
            R"({"ValidGroup":{"id":2}})");
}

TEST(VePassForms, DebugForms) {
  // `actual` owns its text, and comparing a std::string with a C string compares characters; with
  // two C strings EXPECT_EQ would compare the pointers.
  struct Case {
    std::string actual;
    const char* expected;
  };
  // Debug texts name the identity types that JSON writes as plain numbers: an alu_id of 3 is
  // AluId(3) here and 3 in JSON. Optionals print as None or Some(...), as operand and operand2 of
  // the VePassBranch case and the filter of Cached show. For a union only the chosen variant is
  // named, so the GenBranch case prints just WithLog.
  const std::vector<Case> cases = {
      {base::debug_string(VeRegister::vacc(1, 4)), "Vacc { id: VaccId(1), row_id: RowId(4) }"},
      {base::debug_string(VeRegister::br_log(3)), "BrLog { id: BrLogId(3) }"},
      {base::debug_string(VeRegister::scalar_reg_sram(2)), "ScalarRegSram { id: ScalarRegSramId(2) }"},
      {base::debug_string(ValidBranch{valid_branch::ValidGroup{GroupId{1}}}), "ValidGroup { id: GroupId(1) }"},
      {base::debug_string(ValidBranch{valid_branch::ValidBranch{{BranchId{0}, BranchId{2}}}}),
       "ValidBranch { ids: [BranchId(0), BranchId(2)] }"},
      {base::debug_string(ValidBranch{valid_branch::ValidBitmap{5}}), "ValidBitmap { bitmap: 5 }"},
      {base::debug_string(AluId{3}), "AluId(3)"},
      {base::debug_string(VeOperand{ve_operand::Cached{GroupId{2}}}),
       "Cached { write_cache_filter: Some(GroupId(2)) }"},
      {base::debug_string(VeOperand{ve_operand::Const{VeScalar::i32(-3)}}), "Const { v: PoI32 { v: -3 } }"},
      {base::debug_string(VePassBranch{std::nullopt, VeScalar::i32(3), ValidBranch{valid_branch::ValidAlways{}}}),
       "VePassBranch { operand: None, operand2: Some(PoI32 { v: 3 }), valid_branch_ids: ValidAlways }"},
      {base::debug_string(VePassNode{AluId{28}, PassOp{pass_op::Filter{false, true}}, {}}),
       "VePassNode { alu_id: AluId(28), pass_op: Filter { is_reduce: false, is_reduce_last: true }, branches: [] }"},
      {base::debug_string(PassOp{pass_op::LocalReduce{{VeLocalReduceOp::LocalReduceAddF}, {ir_common::AxisTagLabel("C")}, true, VeStoreMode::Snoop}}),
       "LocalReduce { ops: [LocalReduceAddF], reduce_axes: [AxisTagLabel { inner: \"C\" }], store: true, store_mode: Snoop }"},
      {base::debug_string(GenBranch{gen_branch::WithLog{}}), "WithLog"},
      {base::debug_string(AugBranch{aug_branch::WithCount{8}}), "WithCount { group_size: 8 }"},
      {base::debug_string(MultiPassOperand::internal(2)), "Internal(2)"},
      {base::debug_string(RhsMap{{MultiPassOperand::external(1)}, {}}),
       "RhsMap { vrfs: [External(1)], scalar_reg_srams: [] }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);

  auto bare = base::from_json_text<VePass>(compact_fixture_text("ve_pass_bare.json"));
  ASSERT_TRUE(bare.has_value());
  // The shape's part is taken from its own printed form, so this text fixes the names, order and
  // values of the pass's fields without depending on how a shape is spelled. A field added to the
  // debug form of VePass has to be added here at its declared place.
  EXPECT_EQ(base::debug_string(*bare),
            "VePass { input_shape: " + fmt::format("{}", bare->input_shape) +
                ", input_element_type: RawInt8, rhs_shapes: [], branch_log_shape: None, "
                "cache_shape: None, cache_element_type: None, cache_size_in_8way: None, "
                "original_shape: None, output_shape: None, output_element_type: None, nodes: [], "
                "gen_branch: WithNone, aug_branch: WithNone, write_log: false, "
                "is_split_concat_noop: false, num_branch_ids: 0, "
                "is_valid_count_simulated_by_branch: false, cache_write_back_option: WriteBack }");
}

}  // namespace
}  // namespace npu::ir::testing
