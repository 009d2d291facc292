// Reading vector-engine passes: the record rule (every key present, null for an absent optional,
// all failing fields in declaration order), the two defaulted fields, enum decisions by key
// order and by string, number ranges, and the [register, shape] pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "tests/ir/json_errors.h"
#include "tests/ir/kernels/kernel_fixtures.h"
#include "tests/ir/kernels/ve_pass/ve_pass_fixtures.h"
#include "tests/support/read_error.h"

namespace npu::ir::testing {
namespace {

using kernel_fixtures::kernel_read;
using ve_pass_fixtures::compact_fixture_text;
using ve_pass_fixtures::with_replaced;

// kernel_read returns a string for an accepted text as well as for a refused one, so both sorts of
// case fit in one table.
struct PassOpReadCase {
  const char* what;
  const char* text;
  std::string expected;  // the debug form of the value, or of the error
};

TEST(VePassRead, PassOperations) {
  // The less obvious rows: a missing is_reduce becomes false, but a present one of the wrong type
  // is an error, so the default covers absence alone. With two kinds as keys, Ternary wins
  // although Binary stands first in the text, and Binary's empty position list has no effect. For
  // int_width, 4294967295 is 2^32 - 1 and fits; one more is OutOfBounds, as is -1. The ratio 2.0
  // is refused although its value is whole. In [1,"2",-3] the string is reported and -3 is not.
  const std::vector<PassOpReadCase> cases = {
      {"Filter without is_reduce defaults it to false", R"({"Filter":{"is_reduce_last":true}})",
       "Filter { is_reduce: false, is_reduce_last: true }"},
      {"Filter's is_reduce is read when present", R"({"Filter":{"is_reduce":true,"is_reduce_last":false}})",
       "Filter { is_reduce: true, is_reduce_last: false }"},
      {"Filter's is_reduce_last has no default", R"({"Filter":{"is_reduce":true}})",
       field_errors({{"is_reduce_last", "MissingField"}})},
      {"a bad is_reduce is reported, not defaulted", R"({"Filter":{"is_reduce":1}})",
       field_errors({{"is_reduce", invalid("bool")}, {"is_reduce_last", "MissingField"}})},
      {"Filter needs an object", R"({"Filter":[]})", invalid("object")},
      {"WriteCache over an empty object allocates automatically", R"({"WriteCache":{}})",
       "WriteCache { cache_alloc_type: Auto }"},
      {"WriteCache keeps a custom base", R"({"WriteCache":{"cache_alloc_type":{"Custom":{"base":64}}}})",
       "WriteCache { cache_alloc_type: Custom { base: 64 } }"},
      {"a bad cache_alloc_type is reported", R"({"WriteCache":{"cache_alloc_type":3}})",
       field_errors({{"cache_alloc_type", invalid("enum variant")}})},
      {"WriteVrf as a bare string", R"("WriteVrf")", "WriteVrf"},
      {"WriteVrf as a key whatever its value", R"({"WriteVrf":5})", "WriteVrf"},
      {"a payload kind named bare", R"("Binary")", "MissingEnumVariantContent"},
      {"an unknown name", R"("Fma")", "UnknownEnumVariant"},
      {"an object naming no kind", R"({"Fma":{}})", "UnknownEnumVariant"},
      {"a number", "3", invalid("enum variant")},
      {"the first kind in declaration order decides",
       R"({"Binary":{"op":"AddFxp","position":[]},"Ternary":{"op":"FmaF","position":[1]}})",
       "Ternary { op: FmaF, position: [1] }"},
      {"int_width at the top of its range", R"({"FxpToFp":{"int_width":4294967295}})",
       "FxpToFp { int_width: 4294967295 }"},
      {"int_width past 32 bits", R"({"FxpToFp":{"int_width":4294967296}})",
       field_errors({{"int_width", "OutOfBounds"}})},
      {"a negative int_width", R"({"FpToFxp":{"int_width":-1}})",
       field_errors({{"int_width", "OutOfBounds"}})},
      {"a fraction for an unsigned number", R"({"GlobalReduce":{"op":"GlobalReduceMulF","reduction_ratio":2.0,"broadcast":true}})",
       field_errors({{"reduction_ratio", "UnsupportedConversion"}})},
      {"a list fails with its first bad element", R"({"Ternary":{"op":"FmaF","position":[1,"2",-3]}})",
       field_errors({{"position", invalid("unsigned integer")}})},
      {"an unknown operation name", R"({"Unary":{"op":"exp"}})",
       field_errors({{"op", "UnknownEnumVariant"}})},
  };
  // EXPECT lets the remaining rows run after a failure, and `what` tells which row failed.
  for (const PassOpReadCase& c : cases) {
    EXPECT_EQ(kernel_read<PassOp>(c.text), c.expected) << c.what;
  }
}

TEST(VePassRead, BranchesOperandsAndRegisters) {
  // The bitmap has an eight-bit range: 255 is the largest value accepted and 256 is out of bounds.
  EXPECT_EQ(kernel_read<ValidBranch>(R"({"ValidBitmap":{"bitmap":255}})"),
            "ValidBitmap { bitmap: 255 }");
  EXPECT_EQ(kernel_read<ValidBranch>(R"({"ValidBitmap":{"bitmap":256}})"),
            field_errors({{"bitmap", "OutOfBounds"}}));
  // The order of keys in the text does not count here either: ValidAlways comes first, yet
  // ValidGroup is chosen.
  EXPECT_EQ(kernel_read<ValidBranch>(R"({"ValidAlways":null,"ValidGroup":{"id":1}})"),
            "ValidGroup { id: GroupId(1) }");
  // An optional field is not a defaulted one: the filter may be absent as a value, but its key
  // must be there. WriteCache over an empty object, by contrast, is accepted.
  EXPECT_EQ(kernel_read<VeOperand>(R"({"Cached":{}})"),
            field_errors({{"write_cache_filter", "MissingField"}}));
  // Errors nest along the path to the fault: the register's missing row_id is wrapped in the error
  // for Load's id. The null reshape_as adds no error.
  EXPECT_EQ(kernel_read<VeOperand>(R"({"Load":{"id":{"Vacc":{"id":1}},"reshape_as":null}})"),
            field_errors({{"id", field_errors({{"row_id", "MissingField"}})}}));
  EXPECT_EQ(kernel_read<VeRegister>(R"({"BrLog":{"id":2},"Vrf":{"id":1}})"), "Vrf { id: VrfId(1) }");
  // 2147483648 is 2^31, one past the largest 32-bit signed value. The error is reported for v
  // inside operand2, while the null operand is accepted.
  EXPECT_EQ(kernel_read<VePassBranch>(R"({"operand":null,"operand2":{"PoI32":{"v":2147483648}},"valid_branch_ids":"ValidAlways"})"),
            field_errors({{"operand2", field_errors({{"v", "OutOfBounds"}})}}));
  // An AluId is read from a plain number, so its range error sits directly under alu_id with no
  // inner field.
  EXPECT_EQ(kernel_read<VePassNode>(R"({"alu_id":-1,"pass_op":"WriteVrf","branches":[]})"),
            field_errors({{"alu_id", "OutOfBounds"}}));
}

// The pass cases start from the bare fixture, one edit each.
TEST(VePassRead, PassRecord) {
  // with_replaced looks for exact text, so the edits below rely on the compacted form, with no
  // blank after a colon or comma.
  const std::string bare = compact_fixture_text("ve_pass_bare.json");
  // A shape with no dimensions that the reader accepts, as the three-item case at the end shows;
  // it serves as the second item of a pair.
  const std::string shape = R"({"shape":[],"packing":{"map":[]},"tail_alignment":0,"calculation_buffer_config":"NoConfig"})";

  // The comma goes together with the key so that the text stays valid JSON and the failure comes
  // from the record rule, not from the parser. The unedited text, read next, has the same key with
  // null and is accepted as an absent value.
  EXPECT_EQ(::npu::testing::read_error<VePass>(with_replaced(bare, R"("branch_log_shape":null,)", "")),
            field_errors({{"branch_log_shape", "MissingField"}}));
  auto bare_pass = base::from_json_text<VePass>(bare);
  ASSERT_TRUE(bare_pass.has_value()) << bare_pass.error().to_string();
  EXPECT_FALSE(bare_pass->branch_log_shape.has_value());

  // Every bad field is reported, in declaration order even where the text orders them otherwise.
  std::string several = with_replaced(bare, R"("rhs_shapes":[])", R"("rhs_shapes":{})");
  several = with_replaced(several, R"("write_log":false)", R"("write_log":"yes")");
  several = with_replaced(several, R"("num_branch_ids":0)", R"("num_branch_ids":-1)");
  // The key is cut from its place, along with the comma before it, and put back at the front of
  // the record with a bad value. Its error is still expected last, which shows that errors follow
  // the declaration and not the text.
  several = with_replaced(several, R"(,"cache_write_back_option":"WriteBack")", "");
  several = with_replaced(several, R"({"input_shape")", R"({"cache_write_back_option":7,"input_shape")");
  EXPECT_EQ(::npu::testing::read_error<VePass>(several),
            field_errors({{"rhs_shapes", invalid("array")},
                          {"write_log", invalid("bool")},
                          {"num_branch_ids", "OutOfBounds"},
                          {"cache_write_back_option", invalid("enum variant")}}));
  EXPECT_EQ(::npu::testing::read_error<VePass>("[]"), invalid("object"));

  // rhs_shapes pairs: at least two items, the register first; further items are ignored.
  EXPECT_EQ(::npu::testing::read_error<VePass>(
                with_replaced(bare, R"("rhs_shapes":[])", R"("rhs_shapes":[[{"Vrf":{"id":0}}]])")),
            field_errors({{"rhs_shapes", invalid("an array of length 2")}}));
  // Two shapes satisfy the length rule, so the first item is read as a register and its keys name
  // no register kind. The error stands directly under rhs_shapes, without the index of the pair or
  // of the item.
  EXPECT_EQ(::npu::testing::read_error<VePass>(
                with_replaced(bare, R"("rhs_shapes":[])", R"("rhs_shapes":[[)" + shape + "," + shape + "]]")),
            field_errors({{"rhs_shapes", "UnknownEnumVariant"}}));
  auto three = base::from_json_text<VePass>(
      with_replaced(bare, R"("rhs_shapes":[])", R"("rhs_shapes":[[{"Vacc":{"id":1,"row_id":2}},)" + shape + R"(,"extra"]])"));
  ASSERT_TRUE(three.has_value()) << three.error().to_string();
  // Stops the test before the index below could reach into an empty list.
  ASSERT_EQ(three->rhs_shapes.size(), 1u);
  EXPECT_EQ(three->rhs_shapes[0].first, VeRegister::vacc(1, 2));
}

}  // namespace
}  // namespace npu::ir::testing
