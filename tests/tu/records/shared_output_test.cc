#include "tu/records/shared_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "base/panic.h"
#include "tests/support/read_error.h"
#include "tests/tu/records/records_fixtures.h"
#include "tu/records/fetch_network_width.h"

namespace npu::tu {
namespace {

using ir_common::MemoryKind;
using ir_common::TensorIndex;
using records_fixtures::one_field_error;
using records_fixtures::records_config;

TEST(AlignedNum, ReadsAnySignedOffsetAndWritesItBack) {
  config::ScopedConfigOverride scope(records_config());
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"inner":-2})", "<read>"},
      {R"({"inner":5,"extra":1})", "<read>"},
      {R"({"inner":-9223372036854775808})", "<read>"},
      {R"({"inner":9223372036854775808})", one_field_error("inner", "OutOfBounds")},
      {R"({"inner":1.5})", one_field_error("inner", "UnsupportedConversion")},
      {R"({"inner":"1"})", one_field_error("inner", "InvalidValue(\"integer\")")},
      {R"({})", one_field_error("inner", "MissingField")},
      {"[5]", "InvalidValue(\"object\")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(::npu::testing::read_error<SharedOffset>(c.text), c.expected) << c.text;
  }
  const auto value = base::parse_json_text(R"({"inner":-2})");
  const SharedOffset offset = base::from_value<SharedOffset>(*value).value();
  EXPECT_EQ(offset.inner, -2);
  EXPECT_EQ(base::to_json_string(offset), R"({"inner":-2})");
}

TEST(AlignedNum, PrintsTheAlignmentOfTheConfigurationInForce) {
  const SharedOffset offset{-2};
  {
    config::ScopedConfigOverride scope(records_config());
    EXPECT_EQ(base::debug_string(offset), "AlignedNum(alignment: 64, inner: -2)");
    // The alternate form keeps the hand-written text on one line.
    EXPECT_EQ(base::debug_string(offset, true), "AlignedNum(alignment: 64, inner: -2)");
  }
  config::Config one_cluster = records_config();
  one_cluster.num_clusters = 1;
  config::ScopedConfigOverride scope(one_cluster);
  EXPECT_EQ(base::debug_string(offset), "AlignedNum(alignment: 32, inner: -2)");
}

TEST(SharedOutput, StoredAndDebugForms) {
  config::ScopedConfigOverride scope(records_config());
  const std::string text = R"({"inner":4,"offset":{"inner":-2},"buffer_type":"Sram"})";
  const auto value = base::parse_json_text(text);
  const auto read = SharedOutput::from_value(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (SharedOutput{TensorIndex{4}, SharedOffset{-2}, MemoryKind::Sram}));
  EXPECT_EQ(base::to_json_string(*read), text);
  EXPECT_EQ(base::debug_string(*read),
            "SharedOutput { inner: TensorIndex(4), offset: AlignedNum(alignment: 64, inner: -2), "
            "buffer_type: Sram }");
  EXPECT_EQ(
      ::npu::testing::read_error<SharedOutput>(R"({"inner":-4,"offset":[],"buffer_type":"Disk"})"),
      "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"inner\", error: "
      "OutOfBounds }, NamedFieldError { field: \"offset\", error: InvalidValue(\"object\") }, "
      "NamedFieldError { field: \"buffer_type\", error: UnknownEnumVariant }] })");
}

std::string offset_text(const base::Result<std::int64_t>& result) {
  return result.has_value() ? std::to_string(*result) : result.error().message();
}

TEST(SharedOutput, OffsetPerSliceAndAliasedOffset) {
  config::ScopedConfigOverride scope(records_config());
  struct Case {
    std::int64_t inner;
    std::string per_slice;
    std::string aliased;
  };
  constexpr std::int64_t kLowest = INT64_MIN;
  const Case cases[] = {
      {-2, "-16", "128"},
      {0, "0", "0"},
      {5, "40", "-320"},
      // The bytes just fit: the lowest signed value, which cannot be negated.
      {kLowest / 64, std::to_string(kLowest / 8),
       "shared output offset overflows: offset -144115188075855872 x alignment 64 does not fit "
       "64 bits"},
      {kLowest / 64 - 1,
       "offset_per_slice overflows: offset -144115188075855873 x alignment 64 does not fit 64 "
       "bits",
       "shared output offset overflows: offset -144115188075855873 x alignment 64 does not fit "
       "64 bits"},
      {INT64_MAX / 64 + 1,
       "offset_per_slice overflows: offset 144115188075855872 x alignment 64 does not fit 64 bits",
       "shared output offset overflows: offset 144115188075855872 x alignment 64 does not fit 64 "
       "bits"},
  };
  for (const Case& c : cases) {
    const SharedOutput shared{TensorIndex{1}, SharedOffset{c.inner}, MemoryKind::Sram};
    EXPECT_EQ(offset_text(shared.offset_per_slice()), c.per_slice) << c.inner;
    EXPECT_EQ(offset_text(shared.aliased_offset()), c.aliased) << c.inner;
  }
}

TEST(SharedOutput, OffsetPerSliceStopsWithoutSlices) {
  config::Config no_slices = records_config();
  no_slices.num_slices = 0;
  config::ScopedConfigOverride scope(no_slices);
  const SharedOutput shared{TensorIndex{1}, SharedOffset{3}, MemoryKind::Sram};
  EXPECT_THROW((void)shared.offset_per_slice(), base::Panic);
}

TEST(FetchNetworkWidthFor, DoublesOnlyForADualChannelMainContext) {
  config::ScopedConfigOverride scope(records_config());
  EXPECT_EQ(fetch_network_width_for(ExecutionContext::sub()), 64u);
  EXPECT_EQ(fetch_network_width_for(ExecutionContext::main(false)), 64u);
  EXPECT_EQ(fetch_network_width_for(ExecutionContext::main(true)), 128u);
}

}  // namespace
}  // namespace npu::tu
