// The model-rewriter and model-compression payloads: readers with their defaults and failure
// kinds, printed forms, and JSON forms read back.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir_common/types/display.h"
#include "tests/ir/payload_fixtures.h"

namespace npu::ir::testing {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::SparseRatio;
using ir_common::TensorIndex;
using Select = model_rewriter_op::SparseSelect;
using GatherI32 = model_rewriter_op::GatherI32;
namespace cast = model_compression_op;

// The four required SparseSelect keys, without surrounding braces, so that a case can close the
// object at once or append the optional keys after a comma.
const std::string kSelectCore = R"("indices": [5, 6], "axis": 1, "dummy_index": -5, "index_group_size": 4)";

// Covers successful reads: a plain variant, the values filled in for omitted keys, and the choice
// made when an object names two variants.
TEST(ModelRewriterOp, ReaderResults) {
  EXPECT_EQ(read_payload<ModelRewriterOp>(R"({"GatherI32": {"dim": -1, "sparse_grad": false}})"),
            (ModelRewriterOp{GatherI32{-1, false}}));
  // The two defaulted keys may be left out.
  const ModelRewriterOp defaulted = read_payload<ModelRewriterOp>("{\"SparseSelect\": {" + kSelectCore + "}}");
  const Select* select = std::get_if<Select>(&defaulted.value);
  // get_if gives null when another variant was read, so the test must stop here before the pointer
  // is used.
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->indices, (std::vector<TensorIndex>{{5}, {6}}));
  EXPECT_EQ(select->dummy_index, -5);
  EXPECT_EQ(select->valid_count_tile_size, 1u);
  EXPECT_EQ(select->sparse_ratio, (SparseRatio{0.5f, 0.15f, true}));
  // Both keys: SparseSelect is looked for first.
  const std::string both = "{\"GatherI32\": {\"dim\": 0, \"sparse_grad\": true}, \"SparseSelect\": {" +
                           kSelectCore + R"(, "valid_count_tile_size": 8, "sparse_ratio": {"mean": 1, "sigma": 2}}})";
  // GatherI32 comes first in the text and is still passed over. The given sparse_ratio has no
  // "sorted" key and reads as false, whereas leaving out the whole sparse_ratio gives sorted =
  // true, as checked above. The integers 1 and 2 are accepted for its float fields.
  EXPECT_EQ(read_payload<ModelRewriterOp>(both),
            (ModelRewriterOp{Select{{{5}, {6}}, 1, -5, 4, 8, SparseRatio{1.0f, 2.0f, false}}}));
}

TEST(ModelRewriterOp, ReaderFailures) {
  // A bare string naming a known variant lacks content, while an unknown name is rejected as such
  // in either form. An explicit null for a defaulted key is an error, not a request for the
  // default. Field errors are gathered in field order instead of stopping at the first, but a list
  // reports only its first bad element: in [1, -1, "x"] the -1 gives OutOfBounds and "x" goes
  // unmentioned. The numbers 2147483648 and 9223372036854775808 are each one past the largest
  // signed 32-bit and 64-bit value.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("GatherI32")", "MissingEnumVariantContent"},
      {R"("SparseSelect")", "MissingEnumVariantContent"},
      {R"("Gather")", "UnknownEnumVariant"},
      {R"({"Gather": {}})", "UnknownEnumVariant"},
      {R"(true)", "InvalidValue(\"enum variant\")"},
      {R"({"GatherI32": [1]})", "InvalidValue(\"object\")"},
      {R"({"SparseSelect": 3})", "InvalidValue(\"object\")"},
      {"{\"SparseSelect\": {" + kSelectCore + ", \"valid_count_tile_size\": null}}",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"valid_count_tile_size\", "
       "error: InvalidValue(\"unsigned integer\") }] })"},
      {"{\"SparseSelect\": {" + kSelectCore + ", \"sparse_ratio\": null}}",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"sparse_ratio\", error: "
       "InvalidValue(\"object\") }] })"},
      {R"({"SparseSelect": {"dummy_index": 2147483648, "index_group_size": 1.5}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"indices\", error: "
       "MissingField }, NamedFieldError { field: \"axis\", error: MissingField }, NamedFieldError "
       "{ field: \"dummy_index\", error: OutOfBounds }, NamedFieldError { field: "
       "\"index_group_size\", error: UnsupportedConversion }] })"},
      {R"({"SparseSelect": {"indices": [1, -1, "x"], "axis": 0, "dummy_index": 0, "index_group_size": 1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"indices\", error: "
       "OutOfBounds }] })"},
      {R"({"GatherI32": {"dim": 9223372036854775808, "sparse_grad": 0}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"dim\", error: OutOfBounds "
       "}, NamedFieldError { field: \"sparse_grad\", error: InvalidValue(\"bool\") }] })"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(payload_read_error<ModelRewriterOp>(text), expected) << text;
  }
}

// Pins three outputs for the same values: display text, debug text and JSON. The display layouts
// differ by variant, with dashes before GatherI32 fields and none before SparseSelect fields.
TEST(ModelRewriterOp, Forms) {
  const ModelRewriterOp gather{GatherI32{-1, false}};
  const ModelRewriterOp select{Select{{{5}, {6}}, 1, -5, 4, 1, SparseRatio{0.5f, 0.15f, true}}};
  EXPECT_EQ(ir_common::to_string(gather), "GatherI32\n - dim: -1\n - sparse_grad: false");
  EXPECT_EQ(ir_common::to_string(select),
            "SparseSelect\n indices: [5, 6]\n axis: 1\n dummy_index: -5\n index_group_size: 4\n "
            "valid_count_tile_size: 1\n sparse_ratio: SparseRatio { mean: 0.5, sigma: 0.15, sorted: "
            "true }");
  // The first 27 characters end just after the line for the empty list, so this checks how no
  // indices print without fixing the other default values.
  EXPECT_EQ(ir_common::to_string(ModelRewriterOp{Select{}}).substr(0, 27), "SparseSelect\n indices: []\n ");
  EXPECT_EQ(base::debug_string(gather), "GatherI32 { dim: -1, sparse_grad: false }");
  EXPECT_EQ(base::debug_string(select),
            "SparseSelect { indices: [TensorIndex(5), TensorIndex(6)], axis: 1, dummy_index: -5, "
            "index_group_size: 4, valid_count_tile_size: 1, sparse_ratio: SparseRatio { mean: 0.5, "
            "sigma: 0.15, sorted: true } }");
  // Indices are plain numbers here, as in the display text, while the debug text wraps each in
  // TensorIndex. The ratio must print as 0.15, not as the longer decimal expansion of the nearest
  // float.
  EXPECT_EQ(base::to_json_string(select),
            R"({"SparseSelect":{"indices":[5,6],"axis":1,"dummy_index":-5,"index_group_size":4,)"
            R"("valid_count_tile_size":1,"sparse_ratio":{"mean":0.5,"sigma":0.15,"sorted":true}}})");
  // The extremes show that reading back loses nothing. UINT64_MAX, for example, cannot be held
  // exactly by a double, so passing integers through floating point would change it.
  for (const ModelRewriterOp& value :
       {gather, select, ModelRewriterOp{GatherI32{INT64_MIN, true}},
        ModelRewriterOp{Select{{}, UINT64_MAX, INT32_MIN, 0, 0, SparseRatio{-1.0f, 1e-30f, false}}}}) {
    expect_json_round_trip(value);
  }
}

// Checks how variants with and without content are read, then the error text for malformed input.
TEST(ModelCompressionOp, Reader) {
  EXPECT_EQ(read_payload<ModelCompressionOp>(R"({"TypeEmulationCastOut": {"scope": null}})"),
            ModelCompressionOp{cast::TypeEmulationCastOut{std::nullopt}});
  // TypeEmulationCastOut is chosen although FpToFxp stands first in the text, so key order in the
  // input does not decide.
  EXPECT_EQ(read_payload<ModelCompressionOp>(R"({"FpToFxp": [], "TypeEmulationCastOut": {"scope": "s"}})"),
            ModelCompressionOp{cast::TypeEmulationCastOut{"s"}});
  EXPECT_EQ(read_payload<ModelCompressionOp>(R"({"TypeEmulationCastIn": {"cast_type": "Bfloat16", "scope": "a"}})"),
            (ModelCompressionOp{cast::TypeEmulationCastIn{ElementType(ElementKind::Bfloat16), "a"}}));
  EXPECT_EQ(read_payload<ModelCompressionOp>(R"("FpToFxp")"), ModelCompressionOp{cast::FpToFxp{}});
  // A variant without fields may also be written as an object key, and the value beside it, here
  // 1, is ignored.
  EXPECT_EQ(read_payload<ModelCompressionOp>(R"({"Fp32ToFp8e4": 1})"), ModelCompressionOp{cast::Fp32ToFp8e4{}});
  // Scope may be null but not absent: an empty object gives MissingField. The cast type is read by
  // its full name, so the short form "f32" is unknown, and the wrong scope type is reported along
  // with it. A variant name has to match in full, so "Fp32ToFp8" does not stand for Fp32ToFp8e4.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {R"({"TypeEmulationCastOut": {}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"scope\", error: "
       "MissingField }] })"},
      {R"({"TypeEmulationCastIn": {"cast_type": "f32", "scope": 1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"cast_type\", error: "
       "UnknownEnumVariant }, NamedFieldError { field: \"scope\", error: InvalidValue(\"string\") "
       "}] })"},
      {R"({"TypeEmulationCastOut": null})", "InvalidValue(\"object\")"},
      {R"("TypeEmulationCastIn")", "MissingEnumVariantContent"},
      {R"("Fp32ToFp8")", "UnknownEnumVariant"},
      {R"(2)", "InvalidValue(\"enum variant\")"},
  };
  for (const auto& [text, expected] : failures) {
    EXPECT_EQ(payload_read_error<ModelCompressionOp>(text), expected) << text;
  }
}

TEST(ModelCompressionOp, Forms) {
  // Each row holds a value, its display text and its debug text. Quotes, backslashes and newlines
  // in a scope are escaped in both, so a scope cannot break the line layout. The element type
  // prints as bf16 for display but as Bfloat16 for debug.
  const std::vector<std::tuple<ModelCompressionOp, std::string, std::string>> cases = {
      {ModelCompressionOp{cast::TypeEmulationCastOut{std::nullopt}}, "TypeEmulationCastOut\n scope: None",
       "TypeEmulationCastOut { scope: None }"},
      {ModelCompressionOp{cast::TypeEmulationCastOut{"say \"hi\"\\\n"}},
       "TypeEmulationCastOut\n scope: Some(\"say \\\"hi\\\"\\\\\\n\")",
       "TypeEmulationCastOut { scope: Some(\"say \\\"hi\\\"\\\\\\n\") }"},
      {ModelCompressionOp{cast::TypeEmulationCastIn{ElementType(ElementKind::Bfloat16), "blk"}},
       "TypeEmulationCastIn\n cast_type: bf16\n scope: Some(\"blk\")",
       "TypeEmulationCastIn { cast_type: Bfloat16, scope: Some(\"blk\") }"},
      {ModelCompressionOp{cast::FpToFxp{}}, "FpToFxp", "FpToFxp"},
      {ModelCompressionOp{cast::Fp32ToFp8e4{}}, "Fp32ToFp8e4", "Fp32ToFp8e4"},
  };
  for (const auto& [op, display, debug] : cases) {
    EXPECT_EQ(ir_common::to_string(op), display);
    EXPECT_EQ(base::debug_string(op), debug);
    expect_json_round_trip(op);
  }
  // An empty scope must be written as an explicit null; if the key were dropped, the reader would
  // reject the result with MissingField.
  EXPECT_EQ(base::to_json_string(ModelCompressionOp{cast::TypeEmulationCastOut{std::nullopt}}),
            R"({"TypeEmulationCastOut":{"scope":null}})");
}

}  // namespace
}  // namespace npu::ir::testing
