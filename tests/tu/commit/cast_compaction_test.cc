// Cast compaction: the input type and ratio by output type, the output shape's alignment and
// tail alignment, the stored form's defaults and the debug and display forms of a failing stage.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "ir_common/multi_shape/class_ops.h"
#include "tests/support/read_error.h"
#include "tests/tu/commit/commit_fixtures.h"
#include "tu/commit/cast_compaction.h"

namespace npu::tu {
namespace {

using namespace cu_fixtures;
using ir_common::ElementKind;
using ir_common::ElementType;

// The input is a single contiguous axis C with tail alignment 8, so a case varies only in output
// type, count and size.
CastCompaction cc_stage(ElementKind output, std::uint64_t count, std::uint64_t size = 64) {
  return {cu_in_slice({cu_axis("C", 1, size)}, 8), ElementType(output), count,
          ContextId::random()};
}

TEST(CastCompaction, InputTypeAndRatioByOutputType) {
  struct Case {
    ElementKind output;
    std::string input;
    std::uint64_t ratio;
  };
  // Each expected input type is 32 bits wide, and the ratio is that width over the output's: 32 /
  // 16 = 2 for bf16, 32 / 4 = 8 for raw_i4 and 32 / 8 = 4 for the 8-bit types.
  for (const Case& c : {Case{ElementKind::Bfloat16, "f32", 2}, Case{ElementKind::RawInt4, "raw_i32", 8},
                        Case{ElementKind::Float8e4m3, "f32", 4}, Case{ElementKind::Int8, "raw_i32", 4}}) {
    CastCompaction stage = cc_stage(c.output, 1);
    ASSERT_TRUE(stage.input_element_type().has_value());
    EXPECT_EQ(stage.input_element_type()->to_string(), c.input);
    EXPECT_EQ(*stage.compaction_ratio(), c.ratio);
  }
  // An f32 output has no wider input to be compacted from, and both accessors report it with the
  // same message.
  CastCompaction f32 = cc_stage(ElementKind::Float32, 1);
  EXPECT_EQ(f32.input_element_type().error().message(), "unsupported output element type f32");
  EXPECT_EQ(f32.compaction_ratio().error().message(), "unsupported output element type f32");
}

TEST(CastCompaction, OutputShapeAlignsUnitsAndSetsTail) {
  config::ScopedConfigOverride scope(cu_config());
  struct Case {
    ElementKind output;
    std::uint64_t count;
    std::uint64_t size;
    std::uint64_t tail;
    std::uint64_t volume;
  };
  // The expected volume counts elements including padding. In the bf16 rows 60 rounds up to 64. In
  // the raw_i8 row 20 rounds up to one unit of 4 x 8 = 32. In the raw_i4 row 60 becomes 64, which
  // is 8 flits of 8, and padding each to 64 gives 8 x 64 = 512. The tails of 32 and 128 are 64
  // bytes counted in 16-bit and 4-bit elements.
  for (const Case& c : {Case{ElementKind::Bfloat16, 2, 60, 8, 64},     // count = ratio: tail kept
                        Case{ElementKind::Bfloat16, 4, 60, 32, 64},    // 64 bytes of bf16
                        Case{ElementKind::RawInt8, 4, 20, 8, 32},    // units of 32
                        Case{ElementKind::RawInt4, 1, 60, 128, 512}}) {  // flits of 8 padded to 64
    base::Result<ir_common::MultiShape> shape = cc_stage(c.output, c.count, c.size).output_shape();
    ASSERT_TRUE(shape.has_value()) << shape.error().to_string();
    EXPECT_EQ(shape->tail_alignment, c.tail) << c.count;
    EXPECT_EQ(ir_common::to_string(*shape).find("flit"), std::string::npos);
    // Measuring as Float32 and dividing by its 4 bytes yields the element count whatever the
    // case's output type is.
    EXPECT_EQ(ir_common::size_in_bytes(*shape, ElementType(ElementKind::Float32)) / 4, c.volume)
        << ir_common::to_string(*shape);
  }
}

TEST(CastCompaction, FailingOutputShapePrintsInPlace) {
  config::ScopedConfigOverride scope(cu_config());
  // The unsupported type makes both derived values fail, yet both forms must still print the
  // stored fields around the error.
  CastCompaction stage = cc_stage(ElementKind::Float32, 2);
  const std::string debug = base::debug_string(stage);
  EXPECT_NE(debug.find("input_element_type: Err(\"unsupported output element type f32\"), "
                       "output_shape: Err("),
            std::string::npos)
      << debug;
  EXPECT_EQ(ir_common::to_string(stage),
            "input [InSlice: [C_1=64]] (8)\ncompaction_count: 2, output_element_type: f32\n"
            "output <error: unsupported output element type f32>\n");
  // The debug form names the type by its enumerator, Float32, while error messages and the display
  // form write f32.
  CastCompaction good = cc_stage(ElementKind::Bfloat16, 2);
  EXPECT_NE(base::debug_string(good).find("input_element_type: Ok(Float32)"), std::string::npos)
      << base::debug_string(good);
}

TEST(CastCompaction, StoredFormDefaultsContextId) {
  const std::string shape = base::to_json_string(cu_in_slice({cu_axis("C", 1, 8)}));
  // A document that reads without error yields the marker <read>. Leaving context_id out and
  // giving it as null are both accepted, whereas compaction_count has no default and its absence
  // is an error.
  EXPECT_EQ(::npu::testing::read_error<CastCompaction>(
                R"({"input_shape": )" + shape +
                R"(, "output_element_type": "Bfloat16", "compaction_count": 2})"),
            "<read>");
  EXPECT_EQ(::npu::testing::read_error<CastCompaction>(
                R"({"input_shape": )" + shape +
                R"(, "output_element_type": "Bfloat16", "compaction_count": 2, "context_id": null})"),
            "<read>");
  EXPECT_EQ(::npu::testing::read_error<CastCompaction>(
                R"({"input_shape": )" + shape + R"(, "output_element_type": "Bfloat16"})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"compaction_count\", "
            "error: MissingField }] })");
  CastCompaction stage = cc_stage(ElementKind::Int4, 3);
  // Replaces the random id with a known one before the stage goes through JSON text and back.
  stage.context_id = ContextId::id(4);
  auto document = base::parse_json_text(base::to_json_string(stage));
  ASSERT_TRUE(document.has_value());
  auto read = CastCompaction::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, stage);
}

}  // namespace
}  // namespace npu::tu
