// Tensor descriptors and the einsum stage: equality, printed and debug forms, readers, the
// reduce check in its order, the output shape and the stage's table rows.
#include "ir/kernels/ein_ops.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "ir/kernels/tensor_descriptor.h"
#include "tests/ir/kernels/kernel_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using kernel_fixtures::kernel_read;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;
using kernel_fixtures::one_field_error;

// An Int8 type with a single (min, max) range; the second member of the quantisation info stays
// empty.
ElementType einsum_int8(double min, double max) {
  return ElementType::quantized(ElementKind::Int8, ir_common::QuantizationInfo{{{min, max}}, {}});
}

// [N_1=1, C_1=64, W_1=8] of the given type, reduced by `mode` over `axes`.
EinOps einsum_stage(ReduceMode mode, std::vector<ir_common::AxisTag> axes,
                    ElementType type = ElementType(ElementKind::Float32)) {
  // The three axes all get stride 1, the default of ls_shape. Both the reduce source and the mul
  // source are empty, so tests that need them set them afterwards.
  return EinOps{Reduce{TensorDescriptor{ls_shape({{"N", 1}, {"C", 64}, {"W", 8}}), type},
                       std::move(axes), mode, ""},
                ""};
}

// Turns the result into text, with "ok" for success, so that accepted and refused stages fit one
// table.
std::string einsum_verdict(const EinOps& stage) {
  auto verdict = stage.verify_reduce();
  return verdict.is_error() ? verdict.error().message() : "ok";
}

TEST(TensorDescriptor, EqualityTagSizeAndQuantisation) {
  TensorDescriptor base_descriptor{ls_shape({{"C", 4}, {"W", 8}}), ElementType(ElementKind::Float32)};
  TensorDescriptor same = base_descriptor;
  EXPECT_EQ(base_descriptor, same);
  TensorDescriptor other_tag{ls_shape({{"C", 4}, {"H", 8}}), ElementType(ElementKind::Float32)};
  // The entries read label, size, stride: this W has size 8 at stride 2, so it differs from the
  // base in stride alone. The next descriptor holds the same axes in another order, which must
  // also count as different.
  TensorDescriptor other_stride{ls_shape({{"C", 4}, {"W", 8, 2}}), ElementType(ElementKind::Float32)};
  TensorDescriptor swapped{ls_shape({{"W", 8}, {"C", 4}}), ElementType(ElementKind::Float32)};
  EXPECT_NE(base_descriptor, other_tag);
  EXPECT_NE(base_descriptor, other_stride);
  EXPECT_NE(base_descriptor, swapped);
  TensorDescriptor q1{ls_shape({{"C", 4}}), einsum_int8(-1, 1)};
  // Same kind and shape as q1 with a wider range, so a comparison that ignored the quantisation
  // range would wrongly find them equal.
  TensorDescriptor q2{ls_shape({{"C", 4}}), einsum_int8(-1, 2)};
  EXPECT_EQ(q1, (TensorDescriptor{ls_shape({{"C", 4}}), einsum_int8(-1, 1)}));
  EXPECT_NE(q1, q2);
}

TEST(TensorDescriptor, PrintedDebugAndJsonForms) {
  TensorDescriptor descriptor{ls_shape({{"N", 1}, {"C", 64}}), ElementType(ElementKind::RawInt32)};
  EXPECT_EQ(fmt::format("{}", descriptor),
            "shape: [N_1=1, C_1=64], element_type: " + descriptor.element_type.to_string());
  EXPECT_EQ(base::debug_string(descriptor),
            "TensorDescriptor { shape: [N_1=1, C_1=64], element_type: RawInt32 }");
  // A default descriptor has no axes and the type Float32. It also goes through the round trip
  // below as the empty case.
  EXPECT_EQ(base::debug_string(TensorDescriptor{}),
            "TensorDescriptor { shape: [], element_type: Float32 }");
  // A stride other than 1 and a quantisation range, so that losing either on the way through JSON
  // breaks the equality.
  TensorDescriptor quantised{ls_shape({{"C", 4, 3}}), einsum_int8(-0.5, 0.25)};
  for (const TensorDescriptor& value : {descriptor, quantised, TensorDescriptor{}}) {
    std::string json = base::to_json_string(value);
    // rfind with position 0 can match at the very start and nowhere else, which makes this a
    // prefix check: `shape` is written first.
    EXPECT_EQ(json.rfind(R"({"shape":)", 0), 0u) << json;
    auto document = base::parse_json_text(json);
    ASSERT_TRUE(document.has_value());
    auto read = TensorDescriptor::from_value(*document);
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(*read, value);
  }
}

// An empty object reports both keys in one error, `shape` before `element_type`, whereas a value
// that is no object gives a single InvalidValue. The keys may come in either order in the text,
// and a type name must be spelled in full: "F32" is an unknown variant.
TEST(TensorDescriptor, ReaderCollectsBothKeys) {
  EXPECT_EQ(kernel_read<TensorDescriptor>("{}"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"shape\", error: "
            "MissingField }, NamedFieldError { field: \"element_type\", error: MissingField }] })");
  EXPECT_EQ(kernel_read<TensorDescriptor>("[]"), "InvalidValue(\"object\")");
  EXPECT_EQ(kernel_read<TensorDescriptor>(R"({"element_type": "Float32", "shape": {"inner": []}})"),
            "TensorDescriptor { shape: [], element_type: Float32 }");
  EXPECT_EQ(kernel_read<TensorDescriptor>(R"({"shape": {"inner": []}, "element_type": "F32"})"),
            one_field_error("element_type", "UnknownEnumVariant"));
}

// Several stages break more than one rule, and the expected message shows which check comes first.
// Mul over the absent X in Bfloat16 reports the mode; Add over X in Bfloat16 reports the missing
// tag; with C in place of X the element type is reported. New checks must keep this order.
TEST(EinOpsVerifyReduce, ChecksInOrder) {
  // The tag has a label but no stride. With Float32, Add and no axes to reduce, nothing else in
  // this stage is refused, so the message must come from the shape's own tags.
  ir_common::TaggedShape sparse_shape{{{ir_common::AxisTag::labelled("C"), 4}}};
  EinOps label_only{Reduce{TensorDescriptor{sparse_shape, ElementType(ElementKind::Float32)}, {},
                           ReduceMode::Add, ""},
                    ""};
  // A reduced tag has to match in label and stride: C at stride 2 and C without a stride both
  // count as absent beside C_1. Naming C twice passes. The element type is checked even when no
  // axis is reduced, as the RawInt8 and Int32 rows show.
  const struct {
    EinOps stage;
    std::string expected;
  } cases[] = {
      {einsum_stage(ReduceMode::Add, {}), "ok"},
      {einsum_stage(ReduceMode::Max, {ls_tag("C"), ls_tag("W")},
                    ElementType(ElementKind::RawInt32)),
       "ok"},
      {einsum_stage(ReduceMode::Add, {ls_tag("C"), ls_tag("C")}), "ok"},
      {einsum_stage(ReduceMode::Mul, {ls_tag("X")}, ElementType(ElementKind::Bfloat16)),
       "DPE allows only add and max for reducing"},
      {label_only, "axis_tag should be label_stride"},
      {einsum_stage(ReduceMode::Add, {ls_tag("C", 2)}), "reduced tags should exist"},
      {einsum_stage(ReduceMode::Add, {ir_common::AxisTag::labelled("C")}),
       "reduced tags should exist"},
      {einsum_stage(ReduceMode::Add, {ls_tag("X")}, ElementType(ElementKind::Bfloat16)),
       "reduced tags should exist"},
      {einsum_stage(ReduceMode::Add, {ls_tag("C")}, ElementType(ElementKind::Bfloat16)),
       "unsupported element type for reduce"},
      {einsum_stage(ReduceMode::Max, {}, ElementType(ElementKind::RawInt8)),
       "unsupported element type for reduce"},
      {einsum_stage(ReduceMode::Add, {}, ElementType(ElementKind::Int32)),
       "unsupported element type for reduce"},
  };
  // The rows carry no description, so the index is what identifies a failing one.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(einsum_verdict(cases[i].stage), cases[i].expected) << "case " << i;
  }
}

// The axes left over keep their order, and the order of the reduced ones does not matter: removing
// W and N leaves [C_1=64]. A repeated C is an error here although verify_reduce accepts it, so
// passing that check does not guarantee an output descriptor.
TEST(EinOpsOutput, RemovesTheReducedAxes) {
  const struct {
    std::vector<ir_common::AxisTag> axes;
    std::string expected;  // the output descriptor's shape or the error
  } cases[] = {
      {{}, "[N_1=1, C_1=64, W_1=8]"},
      {{ls_tag("C")}, "[N_1=1, W_1=8]"},
      {{ls_tag("W"), ls_tag("N")}, "[C_1=64]"},
      {{ls_tag("C"), ls_tag("C")}, "invalid index"},
      {{ls_tag("C", 2)}, "invalid index"},
  };
  for (const auto& c : cases) {
    // RawInt32 differs from the default Float32, so an output that dropped the input's element
    // type would fail the comparison below.
    EinOps stage = einsum_stage(ReduceMode::Add, c.axes, ElementType(ElementKind::RawInt32));
    auto output = stage.output_descriptor();
    // One column serves both outcomes. A stage that fails where a shape was expected still shows
    // up, because its message does not equal the shape text.
    if (output.has_value()) {
      EXPECT_EQ(base::debug_string(output->shape), c.expected);
      EXPECT_EQ(output->element_type, stage.reduce.input.element_type);
    } else {
      EXPECT_EQ(output.error().message(), c.expected);
    }
  }
}

// Joins the two cells of a row with "|". Rows after the heading have an empty first cell, so their
// text starts with "|".
std::vector<std::string> einsum_row_texts(const EinOps& stage) {
  std::vector<std::string> texts;
  for (const base::TableRow& row : stage.to_rows()) {
    EXPECT_EQ(row.size(), 2u);
    texts.push_back(row[0].text + "|" + row[1].text);
  }
  return texts;
}

TEST(EinOpsRows, MulSourceAndComment) {
  // With both sources empty there is no mul source row and no "//" after the axes, which leaves
  // two rows.
  EinOps plain = einsum_stage(ReduceMode::Add, {ls_tag("C"), ls_tag("W")});
  std::string head = "EinOps|" + fmt::format("{}", plain.reduce.input);
  EXPECT_EQ(einsum_row_texts(plain),
            (std::vector<std::string>{head, "|reduce: + C_1, W_1"}));

  // The input is the same as in `plain`, so `head` is reused. The mul source gets its own row
  // before the reduction, and the reduce source follows the axes as a comment.
  EinOps commented = einsum_stage(ReduceMode::Max, {ls_tag("C")});
  commented.reduce.source = "conv";
  commented.mul_source = "x * w";
  EXPECT_EQ(einsum_row_texts(commented),
            (std::vector<std::string>{head, "|(mul source: x * w)",
                                      "|reduce: > C_1      // conv"}));
  // Without axes the row ends in the space after the symbol. Printing does not depend on the
  // reduce check, which refuses Mul.
  EXPECT_EQ(einsum_row_texts(einsum_stage(ReduceMode::Mul, {})).back(), "|reduce: * ");
}

TEST(EinOpsJson, ReadersAndRoundTrip) {
  EinOps stage = einsum_stage(ReduceMode::Max, {ls_tag("C"), ls_tag("W")}, einsum_int8(-1, 1));
  // Both strings are non-empty so that a dropped or swapped one breaks the equality after reading.
  stage.reduce.source = "s";
  stage.mul_source = "m";
  // Mul is included because reading does not apply verify_reduce: a stage it refuses must still
  // survive the round trip.
  for (ReduceMode mode : {ReduceMode::Add, ReduceMode::Max, ReduceMode::Mul}) {
    stage.reduce.mode = mode;
    std::string json = base::to_json_string(stage);
    auto document = base::parse_json_text(json);
    ASSERT_TRUE(document.has_value());
    auto read = EinOps::from_value(*document);
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(*read, stage);
  }
  // Errors nest as the objects do, and failures inside `reduce` do not keep `mul_source` from
  // being reported. A null there is an InvalidValue, while an absent key is a MissingField. Mode
  // names are case-sensitive, so "add" is unknown. The second text is assembled by hand because
  // one_field_error closes the list after one entry.
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {R"({"reduce": {}, "mul_source": null})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"reduce\", error: "
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"input\", error: "
       "MissingField }, NamedFieldError { field: \"axes\", error: MissingField }, "
       "NamedFieldError { field: \"mode\", error: MissingField }, NamedFieldError { field: "
       "\"source\", error: MissingField }] }) }, NamedFieldError { field: \"mul_source\", "
       "error: InvalidValue(\"string\") }] })"},
      {R"({"reduce": {"input": {"shape": {"inner": []}, "element_type": "Float32"},
           "axes": [], "mode": "add", "source": ""}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"reduce\", error: "
       + one_field_error("mode", "UnknownEnumVariant") +
       " }, NamedFieldError { field: \"mul_source\", error: MissingField }] })"},
      {R"({"reduce": {"input": {"shape": {"inner": []}, "element_type": "Float32"},
           "axes": {}, "mode": "Add", "source": ""}, "mul_source": ""})",
       one_field_error("reduce", one_field_error("axes", "InvalidValue(\"array\")"))},
      {R"(7)", "InvalidValue(\"object\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(kernel_read<EinOps>(c.text), c.expected) << c.text;
  // The debug form shows empty axes and empty strings explicitly instead of leaving them out,
  // unlike the table rows.
  EXPECT_EQ(base::debug_string(einsum_stage(ReduceMode::Add, {})),
            "EinOps { reduce: Reduce { input: TensorDescriptor { shape: [N_1=1, C_1=64, W_1=8], "
            "element_type: Float32 }, axes: [], mode: Add, source: \"\" }, mul_source: \"\" }");
}

}  // namespace
}  // namespace npu::ir
