// The dot-product engine's derivations (filter shape, output shape in both layouts, output
// element type), their refusals after which the record still prints, and its stored form.
#include "tu/compute/dot_product_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"
#include "tests/tu/compute/compute_fixtures.h"

namespace npu::tu {
namespace {

using namespace compute_fixtures;
using ir_common::BufferShape;
using ir_common::ElementKind;
using ir_common::TagSize;

// The head contraction at position 0 removes H from the slice [H=4, Co=8], and the tail
// contraction of one axis removes C from [W=8, C=16]. That leaves the slice [Co=8] and the tail
// [W=8].
TEST(DpeShapes, WorkedExample) {
  // The shape derivations read the global configuration, so the override is a named local that
  // lives until the test returns; an unnamed temporary would end before the first derivation ran.
  config::ScopedConfigOverride config(compute_config());
  const DotProductEngine engine = worked_engine();
  EXPECT_EQ(engine.mac_rows().value(), 8u);
  auto filter = engine.filter_shape();
  ASSERT_TRUE(filter.has_value());
  EXPECT_EQ(*filter, sliced_shape({ax("H", 4), ax("Co", 8)}, {ax("W", 8), ax("C", 16)}, 16));
  auto output = engine.output_shape();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  // With gat_data_width at 32, the output tail of 8 elements comes out aligned to 32; the input's
  // alignment of 16 is not carried over.
  EXPECT_EQ(*output, sliced_shape({ax("Co", 8)}, {ax("W", 8)}, 32));
  EXPECT_EQ(engine.output_element_type().value(), ty(ElementKind::RawInt32));
}

// Both shapes are stated for each case because an edit may move just one of them: contractions and
// acc_major_mode leave the filter alone, while the halved filter tail leaves the output at [W=8].
TEST(DpeShapes, ContractionLayoutAndTypeVariants) {
  struct Case {
    const char *name;
    // This is a plain function pointer, so a case's lambda must capture nothing and works on the
    // engine passed to it.
    void (*edit)(DotProductEngine &);
    BufferShape filter;
    BufferShape output;
  };
  const Case cases[] = {
      {"column-major moves the tail into the slice and the MAC rows into the tail",
       [](DotProductEngine &e) { e.acc_major_mode = AccMajorMode::ColMajor; },
       sliced_shape({ax("H", 4), ax("Co", 8)}, {ax("W", 8), ax("C", 16)}, 16),
       sliced_shape({ax("W", 8)}, {ax("Co", 8)}, 32)},
      {"MAC rows of size 1 append nothing; column-major still drops equal slice axes",
       [](DotProductEngine &e) {
         // The slice already holds the axis Co=1 that the MAC rows name, and rows of size 1 are
         // not appended again, so the filter slice stays [H=4, Co=1]. Column-major then drops that
         // axis from the slice, moves W in after H and is left with an empty tail.
         e.input_shape.in_slice_shape.inner = {ax("H", 4), ax("Co", 1)};
         e.mac_rows_axes = {ax("Co", 1)};
         // Without a head contraction, the loss of Co from the output slice can come from nothing
         // but the column-major step.
         e.head_contraction_mode = {dpe_contraction::None{}};
         e.acc_major_mode = AccMajorMode::ColMajor;
       },
       sliced_shape({ax("H", 4), ax("Co", 1)}, {ax("W", 8), ax("C", 16)}, 16),
       sliced_shape({ax("H", 4), ax("W", 8)}, {}, 32)},
      {"a tail contraction longer than the tail keeps it",
       [](DotProductEngine &e) {
         // Three axes are asked for and the tail has two. The tail is kept whole rather than
         // emptied or refused, so its volume is 8 * 16 = 128, which is also the expected
         // alignment.
         e.tail_contraction_mode = {dpe_tail_contraction::ContractionByMax{3}};
       },
       sliced_shape({ax("H", 4), ax("Co", 8)}, {ax("W", 8), ax("C", 16)}, 16),
       sliced_shape({ax("Co", 8)}, {ax("W", 8), ax("C", 16)}, 128)},
      {"head positions apply from the highest down",
       [](DotProductEngine &e) {
         e.input_shape.in_slice_shape.inner = {ax("A", 2), ax("B", 3), ax("C", 4)};
         e.mac_rows_axes = {};
         // Removing position 2 first turns [A, B, C] into [A, B], and position 0 then leaves [B].
         // Going from the lowest up, position 0 would leave [B, C], where position 2 no longer
         // exists.
         e.head_contraction_mode = {dpe_contraction::ContractionByMax{{2, 0}}};
       },
       sliced_shape({ax("A", 2), ax("B", 3), ax("C", 4)}, {ax("W", 8), ax("C", 16)}, 16),
       sliced_shape({ax("B", 3)}, {ax("W", 8)}, 8)},
      {"repeated head positions remove neighbouring axes",
       [](DotProductEngine &e) {
         e.input_shape.in_slice_shape.inner = {ax("A", 2), ax("B", 3), ax("C", 4)};
         e.mac_rows_axes = {};
         // The first 1 removes B and leaves [A, C]; the second 1 then removes C. Merging duplicate
         // positions would leave [A, C] and break the expected [A=2].
         e.head_contraction_mode = {dpe_contraction::ContractionByAdd{{1, 1}}};
       },
       sliced_shape({ax("A", 2), ax("B", 3), ax("C", 4)}, {ax("W", 8), ax("C", 16)}, 16),
       sliced_shape({ax("A", 2)}, {ax("W", 8)}, 8)},
      {"a DoubleInt4 input without tail contraction gains an axis of 2",
       [](DotProductEngine &e) {
         e.input_element_type = ty(ElementKind::DoubleInt4);
         e.input_shape.tail_shape.inner = {ax("W", 8)};
         // A contraction of 0 axes keeps W, and the untagged axis of 2 follows it. The output
         // volume is 8 * 2 = 16, hence the alignment of 16.
         e.tail_contraction_mode = {dpe_tail_contraction::ContractionByAdd{0}};
       },
       sliced_shape({ax("H", 4), ax("Co", 8)}, {ax("W", 8)}, 16),
       sliced_shape({ax("Co", 8)}, {ax("W", 8), {ir_common::AxisTag::none(), 2}}, 16)},
      {"a RawInt5 input with a DoubleInt4 filter halves the filter's tail",
       [](DotProductEngine &e) {
         e.input_element_type = ty(ElementKind::RawInt5);
         e.filter_element_type = ty(ElementKind::DoubleInt4);
         // The odd size shows the rounding: 15 becomes 8 in the filter, not 7, and the filter's
         // alignment goes from 16 to 8. The output has C contracted away and is not halved.
         e.input_shape.tail_shape.inner = {ax("W", 8), ax("C", 15)};
       },
       sliced_shape({ax("H", 4), ax("Co", 8)}, {ax("W", 8), ax("C", 8)}, 8),
       sliced_shape({ax("Co", 8)}, {ax("W", 8)}, 8)},
  };
  // At the fixture's width of 32, a volume of 8 shows up as 32. At 4, the row-major cases show
  // their own volumes of 8, 16 and 128, so a wrong volume cannot hide behind the width.
  config::Config narrow = compute_config();
  narrow.gat_data_width = 4;  // lets the aligned output tail show its volume
  config::ScopedConfigOverride config(narrow);
  for (const Case &c : cases) {
    DotProductEngine engine = worked_engine();
    c.edit(engine);
    auto filter = engine.filter_shape();
    // The assertion guards the dereference below. A failure returns from the whole test, so the
    // remaining cases do not run; the case name in the message tells which one stopped it.
    ASSERT_TRUE(filter.has_value()) << c.name << ": " << filter.error().message();
    EXPECT_EQ(*filter, c.filter) << c.name;
    auto output = engine.output_shape();
    ASSERT_TRUE(output.has_value()) << c.name << ": " << output.error().message();
    BufferShape expected = c.output;
    // Column-major aligns to the width itself, not to the volume: the first case has the tail
    // [Co=8] but an alignment of 4. The 32 written in the table for these cases is replaced here.
    if (engine.acc_major_mode == AccMajorMode::ColMajor) expected.tail_shape_alignment = 4;
    EXPECT_EQ(*output, expected) << c.name << ": " << base::debug_string(*output);
  }
}

// Only the input type varies. The filter stays Int8 even beside float inputs, so the expected
// result follows from the input type.
TEST(DpeOutputElementType, FloatsGiveFloat32AndIntegersRawInt32) {
  const std::vector<std::pair<ElementKind, ElementKind>> typed = {
      {ElementKind::Bfloat16, ElementKind::Float32},
      {ElementKind::Float8e4m3, ElementKind::Float32},
      {ElementKind::Float8e5m2, ElementKind::Float32},
      {ElementKind::RawInt4, ElementKind::RawInt32},
      {ElementKind::RawInt5, ElementKind::RawInt32},
      {ElementKind::RawInt8, ElementKind::RawInt32},
      {ElementKind::RawInt9, ElementKind::RawInt32},
      {ElementKind::Int8, ElementKind::RawInt32},
      {ElementKind::Int4, ElementKind::RawInt32},
      {ElementKind::DoubleInt4, ElementKind::RawInt32},
  };
  for (const auto &[input, output] : typed) {
    DotProductEngine engine = worked_engine();
    engine.input_element_type = ty(input);
    EXPECT_EQ(engine.output_element_type().value(), ty(output)) << base::debug_string(ty(input));
  }
  // Neighbours of accepted types are refused too: Float16 although Bfloat16 is accepted, and
  // Float32 and RawInt32 although they are themselves output types.
  for (ElementKind input : {ElementKind::Float32, ElementKind::Float16, ElementKind::RawInt32,
                            ElementKind::Int4Decoded, ElementKind::Bool}) {
    DotProductEngine engine = worked_engine();
    engine.input_element_type = ty(input);
    auto refused = engine.output_element_type();
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error().message(),
              "the dot-product engine has no output element type for input " +
                  base::debug_string(ty(input)));
  }
}

TEST(DpeRefusals, ReportErrorsAndStillPrint) {
  struct Case {
    const char *name;
    void (*edit)(DotProductEngine &, config::Config &);
    std::string message;
    // When this is empty, the outermost message is compared. Otherwise its one entry is the
    // expected inner cause, and `message` is a label that is not compared.
    std::vector<std::string> chain;
  };
  const Case cases[] = {
      {"odd tail alignment when halving",
       [](DotProductEngine &e, config::Config &) {
         e.input_element_type = ty(ElementKind::RawInt5);
         e.filter_element_type = ty(ElementKind::DoubleInt4);
         // Halving concerns the filter's tail, yet the refusal is expected from output_shape, so a
         // filter that cannot be derived leaves no output shape either.
         e.input_shape.tail_shape_alignment = 15;
       },
       "tail_shape_alignment 15 should be multiple of scale factor 2", {}},
      {"head position past the slice",
       [](DotProductEngine &e, config::Config &) {
         // The MAC rows count as a slice axis here, as the message's [H=4, Co=8] shows. Positions
         // 0 and 1 exist, and 2 is the first one past the end.
         e.head_contraction_mode = {dpe_contraction::ContractionByAdd{{2}}};
       },
       "head contraction position 2 is past the in-slice axes [H=4, Co=8]", {}},
      {"gat_data_width of 0", [](DotProductEngine &, config::Config &c) { c.gat_data_width = 0; },
       "gat_data_width is 0", {}},
      {"shape outside the configured slices",
       [](DotProductEngine &, config::Config &c) { c.num_slices = 4; },
       "<shape>",
       {"invalid partitioning shape volume: self.partitioning_volume() (2) != "
        "config::global_config().num_slices() (4)"}},
  };
  for (const Case &c : cases) {
    DotProductEngine engine = worked_engine();
    config::Config settings = compute_config();
    // The edit may change the settings as well as the engine, so it runs before the override is
    // built from them.
    c.edit(engine, settings);
    config::ScopedConfigOverride config(settings);
    auto output = engine.output_shape();
    ASSERT_TRUE(output.is_error()) << c.name;
    std::vector<std::string> chain = output.error().chain();
    if (c.chain.empty()) {
      EXPECT_EQ(output.error().message(), c.message) << c.name;
    } else {
      // Entry 0 is the outer message and entry 1 the cause beneath it. The size is asserted first
      // because the next line indexes entry 1. With P=2 against 4 configured slices, that cause
      // names both numbers.
      ASSERT_EQ(chain.size(), 2u) << c.name;
      EXPECT_EQ(chain[1], c.chain[0]) << c.name;
    }
    // Printing derives the output shape again, so it has to happen while the override is still in
    // force. The error's outermost message is expected inside the placeholder, and the rest of the
    // record around it.
    const std::string printed = base::debug_string(engine);
    EXPECT_NE(printed.find("output_shape: <error: " + output.error().message() + ">"),
              std::string::npos)
        << c.name << ": " << printed;
  }
}

TEST(DpeForms, DebugFormPrintsComputedFields) {
  config::ScopedConfigOverride config(compute_config());
  // The derived fields sit among the stored ones, and the MAC rows appear as their size of 8
  // rather than as axes. fp_ieee_nan_multiplication does not appear in this form, so a change to
  // it cannot be seen here. The number in parentheses after a tail is its alignment.
  EXPECT_EQ(base::debug_string(worked_engine()),
            "DotProductEngine { input_shape: [] | [P=2] | [H=4] | [W=8, C=16](16), "
            "input_element_type: Int8 { quantization_info: QuantizationInfo { "
            "quantization_parameters: [], axes: [] } }, filter_shape: [] | [P=2] | [H=4, Co=8] | "
            "[W=8, C=16](16), filter_element_type: Int8 { quantization_info: QuantizationInfo { "
            "quantization_parameters: [], axes: [] } }, head_contraction_mode: ContractionByAdd { "
            "axes: [0] }, tail_contraction_mode: ContractionByAdd { num_axes: 1 }, mac_rows: 8, "
            "acc_major_mode: RowMajor, fxp_shift_rounding_mode: AwayFromZero, output_shape: [] | "
            "[P=2] | [Co=8] | [W=8](32) }");
}

// The stored worked engine without MAC rows, then `optional_keys`.
std::string stored_engine(const std::string &optional_keys) {
  const std::string int8 =
      R"({"Int8": {"quantization_info": {"quantization_parameters": [], "axes": []}}})";
  // The argument is spliced in directly after the tail contraction's object, so it must be empty
  // or begin with a comma for the text to stay valid JSON.
  return R"({"input_shape": {)"
         R"("partitioning_shape": {"inner": [{"tag": {"Label": {"inner": {"inner": "P"}}}, )"
         R"("size": 2}]}, )"
         R"("in_slice_shape": {"inner": [{"tag": {"Label": {"inner": {"inner": "H"}}}, )"
         R"("size": 4}]}, )"
         R"("tail_shape": {"inner": [{"tag": {"Label": {"inner": {"inner": "W"}}}, "size": 8}, )"
         R"({"tag": {"Label": {"inner": {"inner": "C"}}}, "size": 16}]}, )"
         R"("tail_shape_alignment": 16}, )"
         R"("input_element_type": )" +
         int8 + R"(, "filter_element_type": )" + int8 +
         R"(, "head_contraction_mode": {"ContractionByAdd": {"axes": [0]}}, )"
         R"("tail_contraction_mode": {"ContractionByAdd": {"num_axes": 1}})" +
         optional_keys + "}";
}

// Text that is not JSON fails the test here, while a document that parses but does not fit the
// record comes back as an error for the caller to compare.
base::Result<DotProductEngine, base::FromValueError> read_engine(const std::string &text) {
  auto document = base::parse_json_text(text);
  EXPECT_TRUE(document.has_value()) << text;
  return base::from_value<DotProductEngine>(*document);
}

TEST(DpeRead, MissingOptionalKeysTakeDefaultsAndNullIsAKindError) {
  auto defaults = read_engine(stored_engine(""));
  ASSERT_TRUE(defaults.has_value()) << base::debug_string(defaults.error());
  DotProductEngine expected = worked_engine();
  // The stored text names no MAC rows, so the expected engine must lose the fixture's Co=8. The
  // other optional fields are ones the fixture leaves at their defaults.
  expected.mac_rows_axes.clear();
  EXPECT_EQ(*defaults, expected);

  // An explicit null does not count as a missing key: it is checked against the field's kind. The
  // four errors arrive in one list, so reading does not stop at the first.
  auto nulls = read_engine(stored_engine(
      R"(, "mac_rows_axes": null, "acc_major_mode": null, "fp_ieee_nan_multiplication": null,
         "fxp_shift_rounding_mode": null)"));
  ASSERT_TRUE(nulls.is_error());
  EXPECT_EQ(base::debug_string(nulls.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"mac_rows_axes\", "
            "error: InvalidValue(\"array\") }, NamedFieldError { field: \"acc_major_mode\", error: "
            "InvalidValue(\"enum variant\") }, NamedFieldError { field: "
            "\"fp_ieee_nan_multiplication\", error: InvalidValue(\"bool\") }, NamedFieldError { "
            "field: \"fxp_shift_rounding_mode\", error: InvalidValue(\"enum variant\") }] })");
}

TEST(DpeRead, ModeUnionRules) {
  struct Case {
    std::string text;
    std::string head;  // read as a head mode
    std::string tail;  // read as a tail mode
  };
  // "None" carries no content, so both spellings read and the 5 is ignored. The contractions need
  // an object. Unknown keys inside it are passed over, so one payload with both `axes` and
  // `num_axes` reads as either mode, while `axes` alone lacks what the tail mode needs.
  const Case cases[] = {
      {R"("None")", "<read>", "<read>"},
      {R"({"None": 5})", "<read>", "<read>"},
      {R"("ContractionByAdd")", "MissingEnumVariantContent", "MissingEnumVariantContent"},
      {R"({"ContractionByMax": {"axes": [1], "num_axes": 2}})", "<read>", "<read>"},
      {R"({"ContractionByAdd": []})", "InvalidValue(\"object\")", "InvalidValue(\"object\")"},
      {R"({"ContractionByMax": {"axes": [1]}})", "<read>",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"num_axes\", error: "
       "MissingField }] })"},
      {R"("Contraction")", "UnknownEnumVariant", "UnknownEnumVariant"},
      {R"(3)", "InvalidValue(\"enum variant\")", "InvalidValue(\"enum variant\")"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(::npu::testing::read_error<DpeContractionMode>(c.text), c.head) << c.text;
    EXPECT_EQ(::npu::testing::read_error<DpeTailContractionMode>(c.text), c.tail) << c.text;
  }
  // A variant without content may also be stored as a one-key object, whose value is ignored.
  auto col_major = base::parse_json_text(R"({"ColMajor": 1})");
  ASSERT_TRUE(col_major.has_value());
  EXPECT_EQ(acc_major_mode_from_value(*col_major).value(), AccMajorMode::ColMajor);
  EXPECT_EQ(::npu::testing::read_error<AccMajorMode>(R"("Row")"), "UnknownEnumVariant");
  EXPECT_EQ(::npu::testing::read_error<FxpShiftRoundingMode>(R"("KeepSticky")"), "<read>");
  EXPECT_EQ(::npu::testing::read_error<FxpShiftRoundingMode>(R"(true)"),
            "InvalidValue(\"enum variant\")");
}

TEST(DpeForms, EveryVariantRoundTrips) {
  std::vector<DotProductEngine> engines;
  const DpeContractionMode heads[] = {{dpe_contraction::None{}},
                                      {dpe_contraction::ContractionByAdd{{0, 2}}},
                                      {dpe_contraction::ContractionByMax{{}}}};
  const DpeTailContractionMode tails[] = {{dpe_tail_contraction::None{}},
                                          {dpe_tail_contraction::ContractionByAdd{1}},
                                          {dpe_tail_contraction::ContractionByMax{0}}};
  const FxpShiftRoundingMode roundings[] = {FxpShiftRoundingMode::AwayFromZero,
                                            FxpShiftRoundingMode::ToNearestEven,
                                            FxpShiftRoundingMode::KeepSticky};
  // One index walks the three tables together, so three engines cover each variant once instead of
  // 27 combinations. The bound must match the table lengths when a variant is added.
  for (int i = 0; i < 3; ++i) {
    DotProductEngine engine = worked_engine();
    engine.head_contraction_mode = heads[i];
    engine.tail_contraction_mode = tails[i];
    engine.fxp_shift_rounding_mode = roundings[i];
    engine.acc_major_mode = i == 1 ? AccMajorMode::ColMajor : AccMajorMode::RowMajor;
    engine.fp_ieee_nan_multiplication = i == 2;
    engines.push_back(engine);
  }
  for (const DotProductEngine &engine : engines) {
    const std::string text = base::to_json_string(engine);
    auto back = read_engine(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, engine) << text;
  }
  // The second engine is the one with ColMajor and both additive contractions. Comparing the end
  // of the text pins the key order and the compact spacing, which the round trip above would not
  // notice.
  const std::string written = base::to_json_string(engines[1]);
  EXPECT_TRUE(written.ends_with(
      R"("head_contraction_mode":{"ContractionByAdd":{"axes":[0,2]}},)"
      R"("tail_contraction_mode":{"ContractionByAdd":{"num_axes":1}},)"
      R"("mac_rows_axes":[{"tag":{"Label":{"inner":{"inner":"Co"}}},"size":8}],)"
      R"("acc_major_mode":"ColMajor","fp_ieee_nan_multiplication":false,)"
      R"("fxp_shift_rounding_mode":"ToNearestEven"})"))
      << written;
  // Reading accepts two spellings of None, but writing must produce the bare string.
  EXPECT_TRUE(base::to_json_string(engines[0]).find(R"("head_contraction_mode":"None")") !=
              std::string::npos);
}

}  // namespace
}  // namespace npu::tu
