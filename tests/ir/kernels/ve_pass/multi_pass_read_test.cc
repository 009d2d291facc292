// Reading multi-pass programs: operands decided by key order with their number errors as their
// own, contexts with their nullable bindings and their rhs_map as a nested record, and the
// [operand, tagged shape] mask pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json_writer.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "tests/ir/json_errors.h"
#include "tests/ir/kernels/kernel_fixtures.h"
#include "tests/ir/kernels/ve_pass/ve_pass_fixtures.h"
#include "tests/support/read_error.h"

namespace npu::ir::testing {
namespace {

using kernel_fixtures::kernel_read;
using ve_pass_fixtures::compact_fixture_text;
using ve_pass_fixtures::with_replaced;

// Reads operands, pass contexts and whole multi-pass programs from JSON and compares the outcome
// as text. Each table row holds an input and the expected debug form, and kernel_read turns both a
// value and an error into such a string. Context rows start from one valid text and change a
// single part with with_replaced, so the reported error can only come from that change. Errors of
// nested records are built with field_errors inside field_errors, mirroring how the reader nests
// them.
struct MultiPassReadCase {
  const char* what;
  std::string text;
  std::string expected;  // the debug form of the value, or of the error
};

TEST(MultiPassRead, Operands) {
  // External wins although Internal comes first in the text, and then only its own value is read.
  // 18446744073709551615 is the largest unsigned 64-bit number and must pass unchanged, while -1
  // gives a bare OutOfBounds with no field name around it. A bare "External" is a known variant
  // lacking its number, so its error differs from that of the unknown "Input0".
  const std::vector<MultiPassReadCase> cases = {
      {"External is looked up before Internal", R"({"Internal":1,"External":0})", "External(0)"},
      {"Internal alone", R"({"Internal":18446744073709551615})", "Internal(18446744073709551615)"},
      {"a negative number is the operand's own error", R"({"External":-1})", "OutOfBounds"},
      {"a string", R"({"External":"0"})", invalid("unsigned integer")},
      {"a fraction", R"({"Internal":1.5})", "UnsupportedConversion"},
      {"neither key", R"({"Input":0})", "UnknownEnumVariant"},
      {"a variant named bare", R"("External")", "MissingEnumVariantContent"},
      {"another string", R"("Input0")", "UnknownEnumVariant"},
      {"a number", "0", invalid("enum variant")},
  };
  for (const MultiPassReadCase& c : cases) {
    EXPECT_EQ(kernel_read<MultiPassOperand>(c.text), c.expected) << c.what;
  }
}

TEST(MultiPassRead, Contexts) {
  // The text is kept compact because the replacements below match exact substrings. Reordering
  // keys or adding spaces here would leave them nothing to match.
  const std::string context =
      R"({"ve_pass":)" + compact_fixture_text("ve_pass_bare.json") +
      R"(,"lhs":{"External":0},"rhs_map":{"vrfs":[],"scalar_reg_srams":[]},"branch_log":null,"interleaving_group_0_operand":null,"input_shape":null,"output_shape":null})";
  auto read = base::from_json_text<VePassWithContext>(context);
  // Proves the unedited text is valid first; otherwise the failures expected below could stem from
  // the base text.
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  EXPECT_FALSE(read->branch_log.has_value());

  // A null branch_log is accepted as absent, but leaving the key out is a MissingField, so
  // nullable does not mean optional. In the rhs_map row the second of two vrfs entries is bad, and
  // the error names the list without the index. The bad scalar_reg_srams is reported too, so
  // reading goes on after the first failing field.
  const std::vector<MultiPassReadCase> cases = {
      {"a missing branch_log", with_replaced(context, R"("branch_log":null,)", ""),
       field_errors({{"branch_log", "MissingField"}})},
      {"an operand's error named by its field",
       with_replaced(context, R"("lhs":{"External":0})", R"("lhs":{"External":-1})"),
       field_errors({{"lhs", "OutOfBounds"}})},
      {"rhs_map's failures arrive as one named error holding its own list",
       with_replaced(context, R"("vrfs":[],"scalar_reg_srams":[])",
                     R"("vrfs":[{"External":0},{"Internal":-2}],"scalar_reg_srams":5)"),
       field_errors({{"rhs_map", field_errors({{"vrfs", "OutOfBounds"},
                                               {"scalar_reg_srams", invalid("array")}})}})},
      {"rhs_map must be an object",
       with_replaced(context, R"({"vrfs":[],"scalar_reg_srams":[]})", "[]"),
       field_errors({{"rhs_map", invalid("object")}})},
      {"the pass's own failures nest under ve_pass",
       with_replaced(context, R"("write_log":false)", R"("write_log":null)"),
       field_errors({{"ve_pass", field_errors({{"write_log", invalid("bool")}})}})},
  };
  for (const MultiPassReadCase& c : cases) {
    EXPECT_EQ(kernel_read<VePassWithContext>(c.text), c.expected) << c.what;
  }
}

TEST(MultiPassRead, Programs) {
  const std::string empty = R"({"num_inputs":0,"pass_contexts":[],"mask_operands":[]})";
  auto read = base::from_json_text<VeMultiPass>(empty);
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  // The comparison is exact, so it also fixes the writer's key order and its lack of spaces.
  EXPECT_EQ(base::to_json_string(*read), empty);

  // A mask pair needs at least two items, and a third is ignored. Internal(9) is accepted with
  // num_inputs 0 and no passes, so a successful read does not prove that operands refer to
  // anything. The last row expects all seven missing keys of the empty context together with the
  // errors of the fields on either side of it.
  const std::vector<MultiPassReadCase> cases = {
      {"a mask pair of one item",
       R"({"num_inputs":1,"pass_contexts":[],"mask_operands":[[{"External":0}]]})",
       field_errors({{"mask_operands", invalid("an array of length 2")}})},
      {"a mask pair of three items reads its first two",
       R"({"num_inputs":1,"pass_contexts":[],"mask_operands":[[{"External":0},{"inner":[]},0]]})",
       "VeMultiPass { num_inputs: 1, pass_contexts: [], mask_operands: [(External(0), [])] }"},
      {"numbers are not related to each other",
       R"({"num_inputs":0,"pass_contexts":[],"mask_operands":[[{"Internal":9},{"inner":[]}]]})",
       "VeMultiPass { num_inputs: 0, pass_contexts: [], mask_operands: [(Internal(9), [])] }"},
      {"every failing field",
       R"({"num_inputs":-1,"pass_contexts":[{}],"mask_operands":{}})",
       field_errors({{"num_inputs", "OutOfBounds"},
                     {"pass_contexts",
                      field_errors({{"ve_pass", "MissingField"}, {"lhs", "MissingField"},
                                    {"rhs_map", "MissingField"}, {"branch_log", "MissingField"},
                                    {"interleaving_group_0_operand", "MissingField"},
                                    {"input_shape", "MissingField"},
                                    {"output_shape", "MissingField"}})},
                     {"mask_operands", invalid("array")}})},
  };
  for (const MultiPassReadCase& c : cases) {
    EXPECT_EQ(kernel_read<VeMultiPass>(c.text), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace npu::ir::testing
