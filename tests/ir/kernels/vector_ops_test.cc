// Vector-operation programs: the ids a program reads and its structural check, the printed
// forms (displays, code listing, table rows), and the debug, JSON and reader forms.
#include "ir/kernels/vector_ops.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/ir/kernels/kernel_fixtures.h"
#include "tests/ir/kernels/program_fixtures.h"

namespace npu::ir {
namespace {

using namespace program_fixtures;
using kernel_fixtures::kernel_read;
using kernel_fixtures::one_field_error;

// Flattens the result of verify() to one string, so accepted and refused programs share an
// expected column. A refusal gives the error's own message, compared word for word, so rewording a
// check means changing the table too.
std::string structure_verdict(const VectorOps& ops) {
  auto verdict = ops.verify();
  return verdict.is_error() ? verdict.error().message() : "ok";
}

// %5 = if %1 != f0 { %6 = %1; %6 } else { %1 }: %6 is defined inside the true block only.
Expr branch_defining_6() {
  // The true block reads %6 only after its own instruction has defined it, so the branch by itself
  // needs just %1 from outside. The definition does not reach past the block, so a read of %6
  // after the branch is a read of an outside id.
  return branch(cond(t(1), VeCompareOp::NotEqual, cf(0)), block(ident(t(6)), {def(6, ident(t(1)))}),
                block(ident(t(1))));
}

// verify() compares the stored inputs with the list input_tensors() derives from the instructions,
// and order, count and content must all match. The derived list holds each outside id once,
// ascending: for a sum of %1 and %2 it is [1, 2], so a stored [2, 1] is refused although the ids
// are the same.
TEST(VectorOpsStructure, InputsMustBeTheIdsReadBeforeDefinitionAscending) {
  struct Case {
    const char* name;
    VectorOps ops;
    std::string verdict;
  };
  // An id counts as an input when it is read with no earlier definition in scope, even if a later
  // instruction defines it: %3 = %4 followed by %4 = %1 needs [1, 4]. The blocks of a branch do
  // not share their definitions. The last two rows fix the order of the checks: without
  // instructions, an empty input list passes the comparison and then fails the emptiness
  // condition, while a stored [1] already fails the comparison.
  const Case cases[] = {
      {"stored order matters",
       program({2, 1}, {def(3, binary(VeBinaryOp::AddF, t(1), t(2)))}),
       "&self.inputs ([DefId(2), DefId(1)]) != &self.input_tensors() ([DefId(1), DefId(2)])"},
      {"an input no instruction reads",
       program({1, 3}, {def(4, ident(t(1)))}),
       "&self.inputs ([DefId(1), DefId(3)]) != &self.input_tensors() ([DefId(1)])"},
      {"a repeated input",
       program({1, 1}, {def(4, ident(t(1)))}),
       "&self.inputs ([DefId(1), DefId(1)]) != &self.input_tensors() ([DefId(1)])"},
      {"read twice, listed once", program({1}, {def(4, binary(VeBinaryOp::AddF, t(1), t(1)))}), "ok"},
      {"read before a later definition counts",
       program({1, 4}, {def(3, ident(t(4))), def(4, ident(t(1)))}), "ok"},
      {"an id defined in a block and read after the branch counts",
       program({1, 6}, {def(5, branch_defining_6()), def(7, ident(t(6)))}), "ok"},
      {"... and is refused when missing",
       program({1}, {def(5, branch_defining_6()), def(7, ident(t(6)))}),
       "&self.inputs ([DefId(1)]) != &self.input_tensors() ([DefId(1), DefId(6)])"},
      {"the other block does not see the definition",
       program({1, 6}, {def(5, branch(cond(t(1), VeCompareOp::NotEqual, cf(0)),
                                      block(ident(t(1)), {def(6, ident(t(1)))}), block(ident(t(6)))))}),
       "ok"},
      {"a condition's rhs never counts",
       program({1}, {def(5, branch(cond(t(1), VeCompareOp::LessOrEqual, t(9)), block(ident(t(1))),
                                   block(ident(t(1)))))}),
       "ok"},
      {"operands of every variant",
       program({1, 2, 3, 4, 5},
               {def(10, unary(VeUnaryOp::Exp, t(1))),
                def(11, reduce(VeLocalReduceOp::LocalReduceAddF, positions({0}), t(2))),
                def(12, fxp_to_fp(8, t(3))), def(13, mock(MockCast::Bf16ToF32, t(4))),
                def(14, binary(VeBinaryOp::MulF, t(5), cf(2)))}),
       "ok"},
      {"no instructions, no inputs", program({}, {}), "Condition failed: `!self.insts.is_empty()`"},
      {"no instructions, inputs", program({1}, {}),
       "&self.inputs ([DefId(1)]) != &self.input_tensors() ([])"},
  };
  for (const Case& c : cases) EXPECT_EQ(structure_verdict(c.ops), c.verdict) << c.name;
}

TEST(VectorOpsStructure, OperandTensorAndOptionalProgramInputs) {
  EXPECT_EQ(t(7).tensor().value(), DefId{7});
  EXPECT_EQ(cf(1).tensor().error().message(), "should be tensor");
  EXPECT_EQ(ci(1).tensor().error().message(), "should be tensor");

  std::optional<VectorOps> absent;
  EXPECT_TRUE(optional_program_inputs(absent).empty());
  // The stored order 4, 2 is not ascending, so verify() would refuse this program. The accessors
  // hand the ids out as stored, and an ascending list could not show whether they sort.
  std::optional<VectorOps> present = program({4, 2}, {def(5, binary(VeBinaryOp::AddF, t(2), t(4)))});
  // The pointers lead into the program itself, so the additions change the stored ids: 4 becomes
  // 14 and 2 becomes 12.
  for (DefId* id : optional_program_inputs_mut(present)) id->inner += 10;
  auto entries = optional_program_inputs(present);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(*entries[0], DefId{14});
  EXPECT_EQ(*entries[1], DefId{12});
  // Comparing addresses shows that the accessor returns the program's own element. Equal values
  // alone would also hold for a copy.
  EXPECT_EQ(entries[0], &present->inputs[0]);
}

TEST(VectorOpsPrinting, DisplaysOfTheParts) {
  // Floats print in plain decimal without an exponent, so 1e-7f gives f0.0000001. Because 1.0
  // loses its decimal point, only the prefix f or i tells the two constant kinds apart. A space
  // follows each axis, the last one included: positions 0 and 2 print as p[0 2 ]. A conversion
  // names only its target, so FxpToFp of width 8 prints to_f8.
  const std::pair<std::string, std::string> cases[] = {
      {fmt::format("{}", DefId{12}), "%12"},
      {fmt::format("{}", t(3)), "%3"},
      {fmt::format("{}", cf(1.0f)), "f1"},
      {fmt::format("{}", cf(-0.5f)), "f-0.5"},
      {fmt::format("{}", cf(1e-7f)), "f0.0000001"},
      {fmt::format("{}", cf(3e10f)), "f30000000000"},
      {fmt::format("{}", ci(-3)), "i-3"},
      {fmt::format("{}", positions({})), "p[]"},
      {fmt::format("{}", positions({0, 2})), "p[0 2 ]"},
      {fmt::format("{}", labels({"C", "W"})), "t[C W ]"},
      {fmt::format("{}", labels({})), "t[]"},
      {fmt::format("{}", Conversion{conversion::FxpToFp{8}}), "to_f8"},
      {fmt::format("{}", Conversion{conversion::FpToFxp{16}}), "to_i16"},
      {fmt::format("{}", MockCast::F32ToBf16), "f32_to_bf16(mock)"},
      {fmt::format("{}", MockCast::Bf16ToF32), "bf16_to_f32(mock)"},
      {fmt::format("{}", cond(t(1), VeCompareOp::GreaterOrEqual, ci(0))), "%1 >= i0"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(VectorOpsPrinting, CodeLinesOfEveryVariant) {
  // The newline is part of each instruction's text, so a listing needs no separators. The
  // operator's place depends on the variant: before a unary operand, between binary ones, ahead of
  // the axes in a reduction, and after the operand in conversions and mock casts.
  const std::pair<Instruction, std::string> cases[] = {
      {def(2, ident(ci(5))), "%2 = i5\n"},
      {def(2, unary(VeUnaryOp::Sigmoid, t(1))), "%2 = sigmoid %1\n"},
      {def(2, binary(VeBinaryOp::SubFxpSat, t(1), ci(-1))), "%2 = %1 -_fxp_sat i-1\n"},
      {def(2, reduce(VeLocalReduceOp::LocalReduceMaxF, labels({"H"}), t(1))), "%2 = max_f t[H ] %1\n"},
      {def(2, fp_to_fxp(8, t(1))), "%2 = %1 to_i8\n"},
      {def(2, mock(MockCast::F32ToBf16, t(1))), "%2 = %1 f32_to_bf16(mock)\n"},
  };
  for (const auto& [inst, want] : cases) EXPECT_EQ(fmt::format("{}", inst), want);
}

TEST(VectorOpsPrinting, NestedBranchIndentsItsBlocks) {
  Expr inner = branch(cond(t(1), VeCompareOp::LessOrEqual, cf(1)), block(ident(t(1))),
                      block(ident(cf(2))));
  VectorOps ops = program({1}, {def(2, branch(cond(t(1), VeCompareOp::NotEqual, cf(0)),
                                              block(ident(t(3)), {def(3, std::move(inner))}),
                                              block(unary(VeUnaryOp::Exp, t(1))))),
                                def(4, ident(t(2)))});
  // A block prints its instructions first and its result expression last, on a line without a
  // definition. That is why %3 shows up twice: once where the inner branch defines it and once as
  // the value the true block yields. Each nesting level indents by four more spaces.
  EXPECT_EQ(fmt::format("{}", ops),
            "%2 = if %1 != f0 {\n"
            "    %3 = if %1 <= f1 {\n"
            "        %1\n"
            "    }\n"
            "    else {\n"
            "        f2\n"
            "    }\n"
            "    %3\n"
            "}\n"
            "else {\n"
            "    exp %1\n"
            "}\n"
            "%4 = %2\n");
}

TEST(VectorOpsPrinting, TableRowsAlignTheComments) {
  // Code lines of 10 and 14 bytes with sources, a shorter one without.
  VectorOps ops = program({21}, {def(2, ident(ci(-30)), "a"), def(3, unary(VeUnaryOp::Sqrt, t(21)), "b"),
                                 def(4, ident(t(3)))});
  std::vector<std::vector<std::string>> got;
  for (const base::TableRow& row : ops.to_rows()) {
    std::vector<std::string> cells;
    for (const base::TableCell& cell : row) cells.push_back(cell.text);
    got.push_back(std::move(cells));
  }
  // The comments start at column 14, one space past the longest code text: "%3 = sqrt %21" has 13
  // characters and gets one space, "%2 = i-30" has 9 and gets five. The row without a source is
  // not padded and keeps the newline of its code line.
  const std::vector<std::vector<std::string>> want = {{"VectorOps", ""},
                                                      {"#0", "%2 = i-30     // a"},
                                                      {"#1", "%3 = sqrt %21 // b"},
                                                      {"#2", "%4 = %3\n"}};
  EXPECT_EQ(got, want);

  base::TextTable table = ops.to_table();
  EXPECT_EQ(table.rows.size(), 4u);
  std::string drawn = table.render();
  EXPECT_EQ(drawn.substr(0, 1), "+");
  EXPECT_NE(drawn.find("| VectorOps |"), std::string::npos) << drawn;
  // The first column is as wide as its longest cell, the nine characters of "VectorOps", so #1 is
  // padded with seven spaces before the one that precedes the border.
  EXPECT_NE(drawn.find("| #1        | %3 = sqrt %21 // b |"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("─"), std::string::npos) << drawn;
}

TEST(VectorOpsForms, DebugFormsOfEveryType) {
  // Fields print in a fixed order that differs from the fixtures' argument order: cond takes the
  // left operand first, but its text starts with the operator. Empty parts still appear, as insts:
  // [] or source: "". A block shows expr ahead of insts, the reverse of the code listing.
  const std::pair<std::string, std::string> cases[] = {
      {base::debug_string(DefId{3}), "DefId(3)"},
      {base::debug_string(t(3)), "Tensor(DefId(3))"},
      {base::debug_string(cf(1)), "ConstFloat { inner: 1.0 }"},
      {base::debug_string(ci(5)), "ConstInt(5)"},
      {base::debug_string(Conversion{conversion::FpToFxp{8}}), "FpToFxp { int_width: 8 }"},
      {base::debug_string(MockCast::Bf16ToF32), "Bf16ToF32"},
      {base::debug_string(positions({0, 1})), "Position([0, 1])"},
      {base::debug_string(labels({"C"})), "Tag([AxisTagLabel { inner: \"C\" }])"},
      {base::debug_string(cond(t(1), VeCompareOp::NotEqual, cf(0))),
       "Condition { operator: NotEqual, lhs: Tensor(DefId(1)), rhs: ConstFloat { inner: 0.0 } }"},
      {base::debug_string(block(ident(t(1)))), "BranchInsts { expr: Identity(Tensor(DefId(1))), insts: [] }"},
      {base::debug_string(reduce(VeLocalReduceOp::LocalReduceMinI, positions({1}), t(2))),
       "Reduce { operator: LocalReduceMinI, axes: Position([1]), operand: Tensor(DefId(2)) }"},
      {base::debug_string(fxp_to_fp(4, t(2))),
       "Conversion { conversion: FxpToFp { int_width: 4 }, operand: Tensor(DefId(2)) }"},
      {base::debug_string(mock(MockCast::F32ToBf16, t(2))),
       "MockCast { mock_cast: F32ToBf16, operand: Tensor(DefId(2)) }"},
      {base::debug_string(program({0}, {def(4, unary(VeUnaryOp::Exp, t(0)), "x")})),
       "VectorOps { inputs: [DefId(0)], insts: [Instruction { def: DefId(4), expr: Unary { operator: "
       "Exp, operand: Tensor(DefId(0)) }, source: \"x\" }] }"},
      {base::debug_string(branch(cond(t(1), VeCompareOp::NotEqual, ci(0)), block(ident(t(1))),
                                 block(binary(VeBinaryOp::AddFxp, t(1), ci(1)), {def(5, ident(t(1)))}))),
       "Branch { condition: Condition { operator: NotEqual, lhs: Tensor(DefId(1)), rhs: ConstInt(0) }, "
       "true_branch: BranchInsts { expr: Identity(Tensor(DefId(1))), insts: [] }, false_branch: "
       "BranchInsts { expr: Binary { operator: AddFxp, lhs: Tensor(DefId(1)), rhs: ConstInt(1) }, insts: "
       "[Instruction { def: DefId(5), expr: Identity(Tensor(DefId(1))), source: \"\" }] } }"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(VectorOpsForms, WrittenForms) {
  // A variant with content becomes an object whose single key is the variant's name, one without
  // content a plain string, and an id a bare number. JSON has no NaN, so it is written as null,
  // which the reader refuses for this field. A program holding NaN therefore cannot be read back.
  const std::pair<std::string, std::string> cases[] = {
      {base::to_json_string(def(4, unary(VeUnaryOp::Exp, t(0)))),
       R"({"def":4,"expr":{"Unary":{"operator":"Exp","operand":{"Tensor":0}}},"source":""})"},
      {base::to_json_string(reduce(VeLocalReduceOp::LocalReduceAddF, positions({1, 2}), t(3))),
       R"({"Reduce":{"operator":"LocalReduceAddF","axes":{"Position":[1,2]},"operand":{"Tensor":3}}})"},
      {base::to_json_string(labels({"C"})), R"({"Tag":[{"inner":"C"}]})"},
      {base::to_json_string(cf(std::numeric_limits<float>::quiet_NaN())), R"({"ConstFloat":{"inner":null}})"},
      {base::to_json_string(ci(-2)), R"({"ConstInt":-2})"},
      {base::to_json_string(mock(MockCast::Bf16ToF32, t(1))),
       R"({"MockCast":{"mock_cast":"Bf16ToF32","operand":{"Tensor":1}}})"},
      {base::to_json_string(fxp_to_fp(8, t(1))),
       R"({"Conversion":{"conversion":{"FxpToFp":{"int_width":8}},"operand":{"Tensor":1}}})"},
      {base::to_json_string(branch(cond(t(1), VeCompareOp::GreaterOrEqualUnsigned, ci(0)), block(ident(t(1))),
                                   block(ident(ci(0))))),
       R"({"Branch":{"condition":{"operator":"GreaterOrEqualUnsigned","lhs":{"Tensor":1},"rhs":{"ConstInt":0}},)"
       R"("true_branch":{"expr":{"Identity":{"Tensor":1}},"insts":[]},)"
       R"("false_branch":{"expr":{"Identity":{"ConstInt":0}},"insts":[]}}})"},
      {base::to_json_string(program({1}, {def(2, ident(t(1)))})),
       R"({"inputs":[1],"insts":[{"def":2,"expr":{"Identity":{"Tensor":1}},"source":""}]})"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(VectorOpsForms, ReaderRules) {
  // Each row expects the debug text of the value read or of the error. Integers must fit their
  // field: 2147483648 is one past the signed 32-bit maximum, -2147483648 still fits, and
  // 4294967296 is one past the unsigned maximum. Integer fields refuse 1.0, while a float field
  // accepts 2 as 2.0. Field errors are collected, so an instruction lacking def and source reports
  // both. Among several variant keys one is read and the others are ignored; text order does not
  // decide, since FxpToFp wins though written second.
  const std::pair<std::string, std::string> cases[] = {
      {kernel_read<Expr>(R"("Identity")"), "MissingEnumVariantContent"},
      {kernel_read<Expr>(R"("Negate")"), "UnknownEnumVariant"},
      {kernel_read<Expr>("3"), "InvalidValue(\"enum variant\")"},
      {kernel_read<Expr>(R"({"Unary":{"operator":"Exp","operand":{"Tensor":0}},"Binary":{}})"),
       "Unary { operator: Exp, operand: Tensor(DefId(0)) }"},
      {kernel_read<Expr>(R"({"Binary":{"operator":"AddF","lhs":{"Tensor":0}}})"),
       one_field_error("rhs", "MissingField")},
      {kernel_read<Operand>(R"({"ConstInt":2147483648})"), "OutOfBounds"},
      {kernel_read<Operand>(R"({"ConstInt":-2147483648})"), "ConstInt(-2147483648)"},
      {kernel_read<Operand>(R"({"ConstInt":1.5})"), "UnsupportedConversion"},
      {kernel_read<Operand>(R"({"Tensor":1.0})"), "UnsupportedConversion"},
      {kernel_read<Operand>(R"({"Tensor":-1})"), "OutOfBounds"},
      {kernel_read<Operand>(R"({"Tensor":"1"})"), "InvalidValue(\"unsigned integer\")"},
      {kernel_read<Operand>(R"({"ConstFloat":1.5})"), "InvalidValue(\"object\")"},
      {kernel_read<Operand>(R"({"ConstFloat":{"inner":null}})"), one_field_error("inner", "InvalidValue(\"number\")")},
      {kernel_read<Operand>(R"({"ConstFloat":{"inner":2}})"), "ConstFloat { inner: 2.0 }"},
      {kernel_read<Instruction>(R"({"expr":{"Identity":{"Tensor":0}}})"),
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"def\", error: MissingField }, "
       "NamedFieldError { field: \"source\", error: MissingField }] })"},
      {kernel_read<Instruction>(R"({"def":1,"expr":{"Identity":{"Tensor":0}},"source":7})"),
       one_field_error("source", "InvalidValue(\"string\")")},
      {kernel_read<MockCast>(R"("F32ToBf16")"), "F32ToBf16"},
      {kernel_read<MockCast>(R"({"Bf16ToF32":[1,2]})"), "Bf16ToF32"},
      {kernel_read<Conversion>(R"({"FxpToFp":{"int_width":4294967296}})"),
       one_field_error("int_width", "OutOfBounds")},
      {kernel_read<Conversion>(R"({"FpToFxp":{"int_width":2},"FxpToFp":{"int_width":1}})"),
       "FxpToFp { int_width: 1 }"},
      {kernel_read<Conversion>(R"("FpToFxp")"), "MissingEnumVariantContent"},
      {kernel_read<AxisRef>(R"({"Tag":[{"inner":"C"}]})"), "Tag([AxisTagLabel { inner: \"C\" }])"},
      {kernel_read<AxisRef>(R"({"Position":[1,-2]})"), "OutOfBounds"},
      {kernel_read<AxisRef>(R"({"Tag":"C"})"), "InvalidValue(\"array\")"},
      {kernel_read<VectorOps>(R"({"inputs":[],"insts":{}})"), one_field_error("insts", "InvalidValue(\"array\")")},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(VectorOpsForms, EveryVariantReadsBackEqual) {
  // The values are ones a text form could easily damage: the smallest 32-bit integer, the smallest
  // denormal float, a label with a slash, a repeated axis and a nested definition. NaN would not
  // work here, because it compares unequal even to itself and is written as null.
  VectorOps ops = program(
      {1, 2}, {def(3, unary(VeUnaryOp::NegF, t(1)), "neg"),
               def(4, binary(VeBinaryOp::ArithRightShiftRound, t(2), ci(std::numeric_limits<std::int32_t>::min()))),
               def(5, reduce(VeLocalReduceOp::LocalReduceMinF, labels({"C", "W/f"}), t(3))),
               def(6, fp_to_fxp(32, t(5))), def(7, mock(MockCast::Bf16ToF32, t(5))),
               def(8, branch(cond(t(1), VeCompareOp::LessOrEqualUnsigned, cf(-1.25e-3f)),
                             block(ident(t(9)), {def(9, binary(VeBinaryOp::DivF, t(7), cf(3)))}),
                             block(reduce(VeLocalReduceOp::LocalReduceAddFxpSat, positions({0, 0}), t(4))))),
               def(10, ident(cf(std::numeric_limits<float>::denorm_min())))});
  std::string text = base::to_json_string(ops);
  auto read = base::from_json_text<VectorOps>(text);
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  EXPECT_EQ(*read, ops);
  EXPECT_EQ(base::to_json_string(*read), text);
}

TEST(VectorOpsForms, NestingBeyondTheReaderLimitIsAnOrdinaryError) {
  std::string text = R"({"Identity":{"Tensor":1}})";
  // Each pass wraps the text so far as the true block's expression. That adds three nested
  // objects, for the variant, its fields and the block, so 200 passes put 600 objects around the
  // two of the innermost Identity.
  for (int level = 0; level < 200; ++level) {
    text = R"({"Branch":{"condition":{"operator":"NotEqual","lhs":{"Tensor":1},"rhs":{"ConstInt":0}},)"
           R"("true_branch":{"expr":)" + text + R"(,"insts":[]},"false_branch":{"expr":{"Identity":{"Tensor":1}},"insts":[]}}})";
  }
  auto read = base::from_json_text<Expr>(text);
  // The text is well formed and complete, so its depth is the only cause for an error. What counts
  // is that the reader returns one: recursion without a limit could exhaust the stack and end the
  // whole test process.
  EXPECT_TRUE(read.is_error());
}

}  // namespace
}  // namespace npu::ir
