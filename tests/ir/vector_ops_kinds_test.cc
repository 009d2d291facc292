// The two operator kinds that carry vector-operation programs: LowLevelBinaryOp's display with
// its three programs and its instruction, LowLevelVectorOps' detail table, and both kinds' JSON
// form through the operator reader.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/kernels/vector_ops.h"
#include "ir/ops/operator.h"
#include "tests/ir/kernels/program_fixtures.h"
#include "tests/ir/kind_samples.h"
#include "tests/support/read_error.h"

namespace npu::ir::testing {
namespace {

namespace pf = program_fixtures;

// %3 = exp %1 on the lhs, %4 = %2 * f0.5 on the rhs, %5 = %3 + %4, then %6 = %5 to_i8.
kind::LowLevelBinaryOp binary_op_sample() {
  // Value numbers link the parts: the two programs define 3 and 4, the instruction reads both and
  // defines 5, and the last program takes 5 as its input. Renumbering one part means changing the
  // parts that read it and the expected display text.
  return kind::LowLevelBinaryOp{
      t(1), t(2), {t(7)}, t(8),
      pf::program({1}, {pf::def(3, pf::unary(VeUnaryOp::Exp, pf::t(1)))}),
      pf::program({2}, {pf::def(4, pf::binary(VeBinaryOp::MulF, pf::t(2), pf::cf(0.5f)), "scale")}),
      pf::def(5, pf::binary(VeBinaryOp::AddF, pf::t(3), pf::t(4))),
      pf::program({5}, {pf::def(6, pf::fp_to_fxp(8, pf::t(5)))})};
}

kind::LowLevelVectorOps vector_ops_sample() {
  // The reduction reads 4, the result of the maximum before it, so the order of the two
  // definitions matters.
  return kind::LowLevelVectorOps{
      {t(1), t(2)}, t(3),
      pf::program({1, 2}, {pf::def(4, pf::binary(VeBinaryOp::MaxF, pf::t(1), pf::t(2)), "max"),
                           pf::def(5, pf::reduce(VeLocalReduceOp::LocalReduceAddF, pf::labels({"C"}), pf::t(4)))})};
}

TEST(VectorOpsKinds, BinaryOpDisplaysItsProgramsInOrder) {
  // A program's line ends with a newline and the next heading begins with another, which leaves a
  // blank line between parts. The "scale" tag given to the second program's definition does not
  // appear in this form.
  EXPECT_EQ(fmt::format("{}", OperatorKind(binary_op_sample())),
            "LowLevelBinaryOp\n"
            "lhs_pre_process: %3 = exp %1\n"
            "\nrhs_pre_process: %4 = %2 * f0.5\n"
            "\nbin_op: %5 = %3 + %4\n"
            "\npost_process: %6 = %5 to_i8\n");
  // This kind displays its name alone; its program is shown through the detail table instead.
  EXPECT_EQ(fmt::format("{}", OperatorKind(vector_ops_sample())), "LowLevelVectorOps");
}

TEST(VectorOpsKinds, VectorOpsShowsItsProgramsTable) {
  const OperatorKind kind = vector_ops_sample();
  std::vector<base::TextTable> tables = kind.detail_tables();
  // Must stop the test on failure, because the lines below index the first table.
  ASSERT_EQ(tables.size(), 1u);
  // The expected table is rendered from a newly built sample, so the check does not depend on the
  // table's full layout.
  EXPECT_EQ(tables[0].render(), vector_ops_sample().inner->to_table().render());
  EXPECT_NE(tables[0].render().find("| VectorOps |"), std::string::npos);
  // The binary kind already prints its programs in its display form and offers no table.
  EXPECT_TRUE(OperatorKind(binary_op_sample()).detail_tables().empty());
}

TEST(VectorOpsKinds, JsonFormReadsBack) {
  for (const OperatorKind& kind : {OperatorKind(binary_op_sample()), OperatorKind(vector_ops_sample())}) {
    const std::string text = base::to_json_string(kind);
    auto read = base::from_json_text<OperatorKind>(text);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    EXPECT_EQ(*read, kind) << text;
    // The debug text is compared besides equality, so a difference that operator== might not look
    // at would still show.
    EXPECT_EQ(base::debug_string(*read), base::debug_string(kind));
  }
  // Tensor indices are written as plain numbers, and the program repeats its own inputs inside
  // "inner". In the faulty text below, the instruction has no "def" and names "Identity" without
  // its content; both errors arrive together, nested under "insts" and then "inner", so the path
  // to the fault can be read from the outside in.
  EXPECT_TRUE(base::to_json_string(OperatorKind(vector_ops_sample()))
                  .starts_with(R"({"LowLevelVectorOps":{"inputs":[1,2],"output":3,"inner":{"inputs":[1,2],)"));
  // A faulty program is reported under the kind's field names.
  EXPECT_EQ(::npu::testing::read_error<OperatorKind>(
                R"({"LowLevelVectorOps":{"inputs":[1],"output":2,"inner":{"inputs":[1],"insts":[{"expr":"Identity","source":""}]}}})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"inner\", error: "
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"insts\", error: "
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"def\", error: MissingField }, "
            "NamedFieldError { field: \"expr\", error: MissingEnumVariantContent }] }) }] }) }] })");
}

}  // namespace
}  // namespace npu::ir::testing
