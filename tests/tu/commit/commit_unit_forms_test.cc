// The commit unit's stored, display and debug forms: defaults of the optional fields, the
// bitmap's written form, the conversion's union rules and the round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/support/read_error.h"
#include "tests/tu/commit/commit_fixtures.h"

namespace npu::tu {
namespace {

using ::npu::testing::JsonTree;
using namespace cu_fixtures;

TEST(CommitUnitForms, DisplayCountsInputElementsAndOmitsZeroValidCount) {
  config::ScopedConfigOverride scope(cu_config());
  CommitUnit unit = cu_unit();
  unit.commit_in_size = 64;
  const std::string shape = "[InSlice: [C_1=64]] (8)";
  // The element count is the commit size over the input element width: 64 bytes / 4 = 16 for
  // Float32, and 64 x 8 / 4 = 128 once the input is Int4.
  EXPECT_EQ(ir_common::to_string(unit), "  input " + shape + "\ncommit_in_size: 64B (=16EA)\n sliced " +
                                            shape + "\noutput " + shape + "\n");
  unit.valid_count = 5;
  unit.input_element_type = ir_common::ElementType(ir_common::ElementKind::Int4);
  EXPECT_NE(ir_common::to_string(unit).find("(=128EA)\nvalid_count: 5\n sliced"), std::string::npos);
  // A type without a bit width allows no count, so the error is printed in place of the number and
  // the rest of the text remains.
  unit.input_element_type = ir_common::ElementType(ir_common::ElementKind::RawInt9);
  EXPECT_NE(ir_common::to_string(unit).find("(=<error: element type raw_i9 has no bit width>EA)"),
            std::string::npos)
      << ir_common::to_string(unit);
}

TEST(CommitUnitForms, DebugFormShowsDerivedOutputTypeNotSizes) {
  CommitUnit unit = cu_unit();
  // The output type is not stored on its own: the input stays Float32, and the Bfloat16 in the
  // text comes from the conversion set here.
  unit.conversion = CommitConversion::CommitF32ToBf16Relu;
  const std::string text = base::debug_string(unit);
  EXPECT_TRUE(text.starts_with("CommitUnit { input_shape: [InSlice: [C_1=64]] (8), sliced_shape: "))
      << text;
  EXPECT_NE(text.find("output_element_type: Bfloat16, conversion: CommitF32ToBf16Relu"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("commit_in_size"), std::string::npos);
  EXPECT_EQ(text.find("slice_bitmap"), std::string::npos);
}

TEST(CommitUnitForms, StoredFormDefaultsAndRoundTrip) {
  CommitUnit unit = cu_unit();
  JsonTree tree = JsonTree::parse(base::to_json_string(unit));
  // The default bitmap has every bit set: eight words of 4294967295, which is 2^32 - 1.
  EXPECT_EQ(tree["slice_bitmap"].dump(),
            R"({"bitmap":[4294967295,4294967295,4294967295,4294967295,4294967295,4294967295,4294967295,4294967295]})");
  EXPECT_TRUE(tree["custom_bases"].is_null());
  EXPECT_EQ(tree["conversion"].dump(), R"("NoCommitConversion")");

  // These three fields still hold their defaults in the base unit, so a document without them must
  // read back equal to it. A field changed beforehand would be lost here.
  tree.erase("valid_count");
  tree.erase("slice_bitmap");
  tree.erase("custom_bases");
  auto document = base::parse_json_text(tree.dump());
  ASSERT_TRUE(document.has_value());
  auto read = CommitUnit::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, unit);

  // Gives the optional fields values other than their defaults, so a reader that ignored one and
  // fell back to the default would fail the comparison.
  CommitUnit full = unit;
  full.valid_count = 7;
  full.conversion = CommitConversion::CommitF32ToBf16;
  full.slice_bitmap.bitmap = {1, 0, 0, 0, 0, 0, 0, 9};
  full.custom_bases = std::vector<std::uint64_t>{0, 1u << 20};
  full.execution_context = ExecutionContext::sub();
  const std::string text = base::to_json_string(full);
  auto again = base::parse_json_text(text);
  ASSERT_TRUE(again.has_value());
  auto round = CommitUnit::from_value(*again);
  ASSERT_TRUE(round.has_value()) << text;
  EXPECT_EQ(*round, full);
  // Writing the unit read back must reproduce the text exactly, which also covers field order and
  // number formatting.
  EXPECT_EQ(base::to_json_string(*round), text);
}

TEST(CommitUnitForms, ReaderCollectsFieldErrors) {
  JsonTree tree = JsonTree::parse(base::to_json_string(cu_unit()));
  tree.erase("commit_in_size");
  // The object form of a variant is accepted even with a payload of 1, so conversion is absent
  // from the expected error list. The other two errors are reported together, not just the first.
  tree["conversion"] = JsonTree::parse(R"({"CommitF32ToBf16": 1})");
  tree["valid_count"] = 2.5;
  EXPECT_EQ(::npu::testing::read_error<CommitUnit>(tree.dump()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"valid_count\", error: "
            "UnsupportedConversion }, NamedFieldError { field: \"commit_in_size\", error: "
            "MissingField }] })");
  // Repairs the two failing fields so that the conversion is the only error left.
  tree["valid_count"] = 0;
  tree["commit_in_size"] = 8;
  tree["conversion"] = "Relu";
  EXPECT_EQ(::npu::testing::read_error<CommitUnit>(tree.dump()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"conversion\", error: "
            "UnknownEnumVariant }] })");
  // A number is neither a variant name nor an object, and gives a different error from an unknown
  // name such as Relu.
  tree["conversion"] = 3;
  EXPECT_NE(::npu::testing::read_error<CommitUnit>(tree.dump()).find("InvalidValue(\"enum variant\")"),
            std::string::npos);
}

}  // namespace
}  // namespace npu::tu
