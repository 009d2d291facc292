// Cache allocation reading, ALU ids and the floating/integer rule of vector-engine passes.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "ir/kernels/ve_alu.h"
#include "ir/kernels/ve_modes.h"
#include "tests/ir/kernels/kernel_fixtures.h"

namespace npu::ir {
namespace {

using kernel_fixtures::kernel_read;
using kernel_fixtures::one_field_error;

// Pins how cache allocation settings are read and written as JSON, which ALU ids can be named, and
// which element types count as float or integer. Each table reduces success and failure to one
// string, so accepted values and error texts sit side by side.
TEST(VeCacheAllocTypeReader, AcceptsAndRefuses) {
  // When an object holds both variant keys, "Auto" wins even if "Custom" comes first, and its
  // content, here 3, is ignored.
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {R"("Auto")", "Auto"},
      {R"({"Custom": {"base": 1}, "Auto": 3})", "Auto"},
      {R"({"Custom": {"base": 4096}})", "Custom { base: 4096 }"},
      {R"("Custom")", "MissingEnumVariantContent"},
      {R"("auto")", "UnknownEnumVariant"},
      {R"({"Custom": 4096})", "InvalidValue(\"object\")"},
      {R"({"Custom": {"base": -1}})", one_field_error("base", "OutOfBounds")},
      {R"({"Custom": {"base": 1.5}})", one_field_error("base", "UnsupportedConversion")},
      {R"({"Custom": {"base": "1"}})", one_field_error("base", "InvalidValue(\"unsigned integer\")")},
      {R"({"Custom": {}})", one_field_error("base", "MissingField")},
      {R"({})", "UnknownEnumVariant"},
      {R"(0)", "InvalidValue(\"enum variant\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(kernel_read<VeCacheAllocType>(c.text), c.expected) << c.text;
}

TEST(VeCacheAllocTypeJson, BothVariantsRoundTrip) {
  // UINT64_MAX is the largest base and has no exact double form, so it survives only if writing
  // and reading both keep it an integer.
  for (const VeCacheAllocType& value :
       {VeCacheAllocType::automatic(), VeCacheAllocType::custom(UINT64_MAX)}) {
    std::string json = base::to_json_string(value);
    auto document = base::parse_json_text(json);
    ASSERT_TRUE(document.has_value());
    auto read = VeCacheAllocType::from_value(*document);
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(*read, value);
  }
  // A round trip alone would accept any layout the reader understands; this fixes the written text
  // itself.
  EXPECT_EQ(base::to_json_string(VeCacheAllocType::custom(4096)), R"({"Custom":{"base":4096}})");
}

// Ids 0 to 30 name an ALU and 31 is the first one refused.
TEST(VeAluFromAluId, NamesTheFirstThirtyOne) {
  const struct {
    std::uint64_t id;
    std::string expected;  // the ALU's debug form or the error's message
  } cases[] = {
      {0, "Branch"},
      {13, "FpMul0"},
      {24, "ReduceAccTree"},
      {30, "ConcatLayer"},
      {31, "AluId(31) is not alu id"},
      {UINT64_MAX, "AluId(18446744073709551615) is not alu id"},
  };
  for (const auto& c : cases) {
    auto alu = from_alu_id(AluId{c.id});
    EXPECT_EQ(alu.has_value() ? base::debug_string(*alu) : alu.error().message(), c.expected);
  }
  EXPECT_EQ(base::debug_string(AluId{7}), "AluId(7)");
  EXPECT_EQ(base::to_json_string(AluId{7}), "7");
  // Reading an AluId does not check that range: 31 is read without error, and only from_alu_id
  // refuses it.
  EXPECT_EQ(kernel_read<AluId>("31"), "AluId(31)");
}

// Only Float32, RawInt32 and Int32 get an answer. Narrower types are errors, not false, so callers
// must check for a value before using the flag.
TEST(IsFloatElementType, FloatIntegerOrRefused) {
  using ir_common::ElementKind;
  const struct {
    ir_common::ElementType type;
    std::string expected;
  } cases[] = {
      {ir_common::ElementType(ElementKind::Float32), "true"},
      {ir_common::ElementType(ElementKind::RawInt32), "false"},
      {ir_common::ElementType(ElementKind::Int32), "false"},
      {ir_common::ElementType(ElementKind::Bfloat16), "not supported"},
      {ir_common::ElementType(ElementKind::Float16), "not supported"},
      {ir_common::ElementType(ElementKind::RawInt8), "not supported"},
      {ir_common::ElementType(ElementKind::Int8), "not supported"},
  };
  for (const auto& c : cases) {
    auto result = is_float_element_type(c.type);
    // The outer test asks whether there is an answer, the inner one reads it.
    std::string text = result.has_value() ? (*result ? "true" : "false") : result.error().message();
    EXPECT_EQ(text, c.expected) << c.type.to_string();
  }
}

}  // namespace
}  // namespace npu::ir
