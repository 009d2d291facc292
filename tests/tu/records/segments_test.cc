// Register-file segments: the stored form both ways, the collected reader errors, and the
// hand-written text forms that stand in their debug forms.
#include "tu/records/segments.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "ir_common/types/display.h"
#include "tests/support/read_error.h"

namespace npu::tu {
namespace {

ir_common::MultiShapeAxis segment_axis(const char* label, std::uint64_t size) {
  return ir_common::MultiShapeAxis::plain({ir_common::axis_kind::Orig{}},
                                          ir_common::AxisTag::label_stride(label, 1), 0, size, {});
}

std::string axis_text(const ir_common::MultiShapeAxis& axis) { return ir_common::to_string(axis); }

TEST(Segments, EmptyDescriptionWritesReadsAndPrints) {
  const EinsumSegmentInfo empty;
  const std::string text = base::to_json_string(empty);
  EXPECT_EQ(text, R"({"separate_vector_ops":false,"segments":[]})");
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  auto read = EinsumSegmentInfo::from_value(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, empty);
  EXPECT_EQ(base::debug_string(empty),
            "EinsumSegmentInfo { separate_vector_ops: false, segments: [] }");
}

TEST(Segments, TextForms) {
  const ir_common::MultiShapeAxis c = segment_axis("C", 8);
  const ir_common::MultiShapeAxis h = segment_axis("H", 4);
  const std::string c_text = axis_text(c);
  const std::string h_text = axis_text(h);
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(base::debug_string(AxisSegment{c, 2, 3, 1}),
            "AxisSegment(" + c_text + "[2..5], rpad=1)");
  EXPECT_EQ(base::debug_string(AxisSegment{h, 7, 0, 0}),
            "AxisSegment(" + h_text + "[7..7], rpad=0)");
  // The end is the exact sum, not one wrapped at 64 bits.
  EXPECT_EQ(base::debug_string(AxisSegment{h, max, 2, 0}),
            "AxisSegment(" + h_text + "[18446744073709551615..18446744073709551617], rpad=0)");

  EXPECT_EQ(base::debug_string(RegisterFileSegment{}),
            "RegisterFileSegment(common=[], trf_only=[], vrf_only=[], replace_trf=false)");
  const RegisterFileSegment segment{{{c, 0, 4, 0}, {h, 1, 2, 0}}, {}, {{h, 0, 1, 3}}, true};
  const std::string segment_text = "RegisterFileSegment(common=[AxisSegment(" + c_text +
                                   "[0..4], rpad=0), AxisSegment(" + h_text +
                                   "[1..3], rpad=0)], trf_only=[], vrf_only=[AxisSegment(" +
                                   h_text + "[0..1], rpad=3)], replace_trf=true)";
  EXPECT_EQ(base::debug_string(segment), segment_text);
  // In the description the segments print their text forms, in the alternate form as well.
  const EinsumSegmentInfo info{true, {segment}};
  EXPECT_EQ(base::debug_string(info),
            "EinsumSegmentInfo { separate_vector_ops: true, segments: [" + segment_text + "] }");
  EXPECT_EQ(base::debug_string(info, true),
            "EinsumSegmentInfo {\n    separate_vector_ops: true,\n    segments: [\n        " +
                segment_text + ",\n    ],\n}");
}

TEST(Segments, RoundTripKeepsEveryField) {
  const EinsumSegmentInfo info{
      true,
      {RegisterFileSegment{
           {{segment_axis("C", 8), 0, 4, 1}}, {{segment_axis("W", 2), 1, 1, 0}}, {}, true},
       RegisterFileSegment{{}, {}, {{segment_axis("H", 3), 2, 1, 5}}, false}}};
  const std::string text = base::to_json_string(info);
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  auto read = EinsumSegmentInfo::from_value(*value);
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_EQ(*read, info);
  EXPECT_EQ(base::to_json_string(*read), text);
}

TEST(Segments, ReaderReportsEveryFailingField) {
  const std::string axis = base::to_json_string(segment_axis("C", 8));
  auto fields = [](const std::string& inner) {
    return "NamedFieldErrors(ErrorList { inner: [" + inner + "] })";
  };
  auto field = [](const char* name, const std::string& error) {
    return std::string("NamedFieldError { field: \"") + name + "\", error: " + error + " }";
  };
  struct Case {
    std::string text;
    std::string expected;
  };
  for (const Case& k : std::vector<Case>{
           // A false flag is never assumed for a missing one.
           {R"({"segments":[]})", fields(field("separate_vector_ops", "MissingField"))},
           {R"({"separate_vector_ops":0,"segments":null})",
            fields(field("separate_vector_ops", "InvalidValue(\"bool\")") + ", " +
                   field("segments", "InvalidValue(\"array\")"))},
           {R"({"common_segment_info":[],"trf_only_info":[],"vrf_only_info":[]})",
            fields(field("replace_trf", "MissingField"))},
           {"[]", "InvalidValue(\"object\")"},
       }) {
    const bool is_segment = k.text.find("common_segment_info") != std::string::npos;
    const std::string error = is_segment ? ::npu::testing::read_error<RegisterFileSegment>(k.text)
                                         : ::npu::testing::read_error<EinsumSegmentInfo>(k.text);
    EXPECT_EQ(error, k.expected) << k.text;
  }
  EXPECT_EQ(::npu::testing::read_error<AxisSegment>(R"({"axis":)" + axis +
                                                    R"(,"offset":-1,"size":1.5,"rpad":1})"),
            fields(field("offset", "OutOfBounds") + ", " + field("size", "UnsupportedConversion")));
  // A failing element fails the whole list under the field that holds it.
  EXPECT_EQ(
      ::npu::testing::read_error<RegisterFileSegment>(
          R"({"common_segment_info":[{"axis":)" + axis +
          R"(,"offset":0,"size":1}],"trf_only_info":[],"vrf_only_info":[],"replace_trf":true})"),
      fields(field("common_segment_info", fields(field("rpad", "MissingField")))));
}

}  // namespace
}  // namespace npu::tu
