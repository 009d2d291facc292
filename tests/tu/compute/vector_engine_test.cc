// The vector engine: its output shape by operation, the refusal of a contraction without an
// in-slice axis, the readers of the record and its optional groups, and its forms.
#include "tu/compute/vector_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"
#include "tests/tu/compute/reduce_fixtures.h"

namespace npu::tu {
namespace {

using namespace reduce_fixtures;
using ir_common::ElementKind;

VectorEngine ve_engine(VeOperation operation) {
  VectorEngine engine;
  // Three in-slice axes of different sizes make it visible which one a contraction takes away. The
  // alignment of 16 differs from the tail size of 8, so the two cannot be confused in a result.
  engine.input_shape = buffer({ax("P", 2)}, {ax("A", 2), ax("B", 3), ax("C", 4)}, {ax("T", 8)}, 16);
  engine.element_type = ty(ElementKind::Float32);
  engine.operation = operation;
  return engine;
}

TEST(VeOutputShape, ContractionsDropTheInnermostSliceAxisOthersKeepTheShape) {
  // The innermost axis is the last in the list, so C = 4 goes, while the partitioning, tail and
  // alignment stay as they were.
  auto contracted = ve_engine(VeOperation::ContractionByDiv).output_shape();
  ASSERT_TRUE(contracted.has_value());
  EXPECT_EQ(*contracted, buffer({ax("P", 2)}, {ax("A", 2), ax("B", 3)}, {ax("T", 8)}, 16));
  for (VeOperation keeping : {VeOperation::Identity, VeOperation::TuRequantize,
                              VeOperation::BiasAdd, VeOperation::TuAdd, VeOperation::CacheTest}) {
    VectorEngine engine = ve_engine(keeping);
    EXPECT_EQ(engine.output_shape().value(), engine.input_shape) << base::debug_string(keeping);
    // An empty slice is a problem only for contractions. The same operations are run again without
    // in-slice axes and must still return their input.
    engine.input_shape.in_slice_shape.inner.clear();
    EXPECT_EQ(engine.output_shape().value(), engine.input_shape) << base::debug_string(keeping);
  }
  VectorEngine empty = ve_engine(VeOperation::ContractionByAdd);
  // With nothing left to drop, the contraction must report an error instead of removing from an
  // empty list.
  empty.input_shape.in_slice_shape.inner.clear();
  auto refused = empty.output_shape();
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().message(),
            "ContractionByAdd needs an in-slice axis to contract in [] | [P=2] | [] | [T=8](16)");
  // Printing an engine whose output shape cannot be worked out still succeeds: the refusal text
  // stands where the shape would be, so both searches give the same position.
  EXPECT_EQ(base::debug_string(empty).find("output_shape: <error: ContractionByAdd needs"),
            base::debug_string(empty).find("output_shape"));
}

// A non-empty argument starts with a comma, as in the other helpers. The register file is already
// given as "None"; operation, clip, quantization_parameters and corvane_alu are left to the
// caller.
std::string ve_stored(const std::string& members) {
  return R"({"input_shape": {"partitioning_shape": {"inner": []}, "in_slice_shape": {"inner": []},
             "tail_shape": {"inner": []}, "tail_shape_alignment": 1},
             "element_type": "Float32", "register_file": "None")" +
         members + "}";
}

TEST(VeRead, DefaultsOperationsAndFieldErrors) {
  // A variant without content reads both as a bare string and as an object with a null value; the
  // clip uses the second form and the quantization parameters the first.
  auto defaults = read_text<VectorEngine>(ve_stored(
      R"(, "operation": {"ContractionByAdd": null}, "clip": {"None": null}, "quantization_parameters": "None", "corvane_alu": "None")"));
  ASSERT_TRUE(defaults.has_value()) << base::debug_string(defaults.error());
  EXPECT_EQ(defaults->operation, VeOperation::ContractionByAdd);
  EXPECT_EQ(defaults->clip, VeClip{});
  // An absent group size becomes the number 1 here, whereas the local vector reduce tree keeps it
  // unset.
  EXPECT_EQ(defaults->group_size, 1u);
  EXPECT_EQ(defaults->context, ExecutionContext::main(false));
  EXPECT_EQ(defaults->context_id, ContextId::random());

  // One read reports five faults, in field order. The clip's own error list is nested inside the
  // outer one and names clip_min alone, since 0 is fine for clip_max. The alu selection is
  // required even when nothing is selected, so leaving it out is an error, while the absent
  // context simply takes its default.
  auto faults = read_text<VectorEngine>(ve_stored(
      R"(, "operation": 3, "clip": {"Some": {"clip_min": 128, "clip_max": 0}}, "quantization_parameters": "Some", "group_size": -1)"));
  ASSERT_TRUE(faults.is_error());
  EXPECT_EQ(base::debug_string(faults.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"operation\", error: "
            "InvalidValue(\"enum variant\") }, NamedFieldError { field: \"clip\", error: "
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"clip_min\", error: "
            "OutOfBounds }] }) }, NamedFieldError { field: \"quantization_parameters\", error: "
            "MissingEnumVariantContent }, NamedFieldError { field: \"corvane_alu\", error: "
            "MissingField }, NamedFieldError { field: \"group_size\", error: OutOfBounds }] })");
}

TEST(VeRead, OptionalGroups) {
  using ::npu::testing::read_error;
  struct Case {
    std::string error, actual;
  };
  // Each row holds the expected text first, and the read itself runs while the table is built. The
  // clip bounds accept -128 and 127 but refuse -129, and the test above refuses 128. A fraction is
  // reported as a conversion problem, not as out of range. Null is not a way to write "None", and
  // a bare "Some" lacks its content. Faults inside a group carry the name of the field within that
  // group.
  const Case cases[] = {
      {"<read>", read_error<VeClip>(R"({"Some": {"clip_min": -128, "clip_max": 127}})")},
      {R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "clip_min", error: OutOfBounds }] }))",
       read_error<VeClip>(R"({"Some": {"clip_min": -129, "clip_max": 0}})")},
      {R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "clip_max", error: UnsupportedConversion }] }))",
       read_error<VeClip>(R"({"Some": {"clip_min": 0, "clip_max": 1.5}})")},
      {"MissingEnumVariantContent", read_error<VeClip>(R"("Some")")},
      {"InvalidValue(\"object\")", read_error<VeClip>(R"({"Some": 1})")},
      {"UnknownEnumVariant", read_error<VeClip>(R"("Other")")},
      {"InvalidValue(\"enum variant\")", read_error<VeClip>("null")},
      {R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "element_type", error: InvalidValue("array") }] }))",
       read_error<VeFilterElementTypes>(R"({"Some": {"element_type": {}}})")},
      {R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "corvane_alu", error: UnknownEnumVariant }] }))",
       read_error<VeAluSelection>(R"({"Some": {"corvane_alu": "FpMul2"}})")},
      {R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "register_element_type", error: MissingField }] }))",
       read_error<VeRegisterFile>(
           R"({"Some": {"register_shape": {"partitioning_shape": {"inner": []}, "in_slice_shape": {"inner": []}, "tail_shape": {"inner": []}, "tail_shape_alignment": 1}}})")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.error);

  auto empty_list = read_text<VeFilterElementTypes>(R"({"Some": {"element_type": []}})");
  ASSERT_TRUE(empty_list.has_value());
  // A filter group that is present with no element types is distinct from no group at all, so the
  // reader must not fold an empty list into "None".
  EXPECT_NE(*empty_list, VeFilterElementTypes{});
  EXPECT_EQ(read_text<VeAluSelection>(R"({"Some": {"corvane_alu": "Dunmark"}})").value(),
            (VeAluSelection{ve_alu_selection::Some{CorvaneAlu::Dunmark}}));
  // Pins the numeric value of this enumerator. Adding or moving an entry ahead of it would shift
  // the number even though reading by name kept working.
  EXPECT_EQ(static_cast<int>(read_text<CorvaneAlu>(R"("FpMul1")").value()), 14);
}

TEST(VeForms, EveryGroupRoundTripsAndTheDebugFormAddsTheOutputShape) {
  VectorEngine full = ve_engine(VeOperation::ContractionByMul);
  full.register_file = {
      ve_register_file::Some{buffer({}, {ax("R", 2)}, {}, 1), ty(ElementKind::Bfloat16)}};
  full.clip = {ve_clip::Some{-3, 5}};
  // The filter types are an optional group nested inside another one, so the inner braces choose
  // between absent, present and empty, and filled.
  full.quantization_parameters = {
      ve_quantization::Some{ty(ElementKind::RawInt8),
                            {ve_filter_element_types::Some{{ty(ElementKind::Int4)}}},
                            ty(ElementKind::RawInt32)}};
  full.corvane_alu = {ve_alu_selection::Some{CorvaneAlu::FpDiv}};
  full.group_size = 4;
  full.context = ExecutionContext::sub();
  full.context_id = ContextId::id(3);
  // The two copies differ from the full engine only in the filter group: here it is present with
  // an empty list, and in the next one it is absent. Their stored forms must stay distinguishable
  // for both to come back equal.
  VectorEngine empty_filter = full;
  empty_filter.quantization_parameters = {ve_quantization::Some{
      ty(ElementKind::RawInt8), {ve_filter_element_types::Some{}}, ty(ElementKind::RawInt32)}};
  VectorEngine no_filter = full;
  no_filter.quantization_parameters = {
      ve_quantization::Some{ty(ElementKind::RawInt8), {}, ty(ElementKind::RawInt32)}};
  // The plain engine leaves the optional groups at their defaults, and the other three fill them,
  // so both the string and the object form of a group go through the writer and the reader.
  for (const VectorEngine& engine :
       {ve_engine(VeOperation::Identity), full, empty_filter, no_filter}) {
    const std::string text = base::to_json_string(engine);
    auto back = read_text<VectorEngine>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, engine) << text;
  }
  // A filled group is stored as an object keyed by "Some", and an empty one as the bare string
  // "None".
  EXPECT_EQ(base::to_json_string(full.clip), R"({"Some":{"clip_min":-3,"clip_max":5}})");
  EXPECT_EQ(base::to_json_string(VeClip{}), R"("None")");
  // The output shape is not a field set above: it is worked out while printing and placed right
  // after the input shape. As the operation is a contraction, C = 4 is gone from it. The register
  // shape prints its own alignment of 1 after an empty tail.
  EXPECT_EQ(base::debug_string(full),
            "VectorEngine { input_shape: [] | [P=2] | [A=2, B=3, C=4] | [T=8](16), output_shape: "
            "[] | [P=2] | [A=2, B=3] | [T=8](16), element_type: Float32, register_file: Some { "
            "register_shape: [] | [] | [R=2] | [](1), register_element_type: Bfloat16 }, "
            "operation: ContractionByMul, clip: Some { clip_min: -3, clip_max: 5 }, "
            "quantization_parameters: Some { input_element_type: RawInt8, filter_element_type: "
            "Some { element_type: [Int4 { quantization_info: QuantizationInfo { "
            "quantization_parameters: [], axes: [] } }] }, output_element_type: RawInt32 }, "
            "corvane_alu: Some { corvane_alu: FpDiv }, group_size: 4, context: Sub, context_id: "
            "Id { inner: 3 } }");
}

}  // namespace
}  // namespace npu::tu
