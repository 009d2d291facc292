// PrimitiveOp: its reader's results and failure kinds, its display and debug forms, and its JSON
// form read back.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "ir/ops/primitive_op.h"
#include "ir_common/types/display.h"
#include "tests/ir/payload_fixtures.h"

namespace npu::ir::testing {
namespace {

namespace prim = primitive_op;
using ir_common::PadValue;
using ir_common::SparseRatio;
using ir_common::Sparsity;

// A row names JSON text and the exact debug form of the error it gives. The JSON's shape decides
// first: a string or an object can name a variant, while a number, null or array is refused as
// InvalidValue("enum variant"). Names are case-sensitive, so "Tile" is known but lacks its fields
// (MissingEnumVariantContent), while "tile" is an UnknownEnumVariant. Content given to a variant
// without fields is ignored, which is why {"Noop": 7} reads.
TEST(PrimitiveOpReader, VariantSelectionAndFailureKinds) {
  // Field errors are gathered, not cut off at the first: the Reduce row reports axes and op_kind
  // in one list. An optional field may be null but not absent, so Slice accepts "start": null and
  // still reports the missing "end". 9223372036854775808 is INT64_MAX + 1, one past what a signed
  // step holds, hence OutOfBounds; 1.5 is a number of the wrong sort (UnsupportedConversion), and
  // "1" is not a number at all (InvalidValue).
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("Noop")", "ok"},
      {R"({"Noop": 7})", "ok"},
      {R"("Tile")", "MissingEnumVariantContent"},
      {R"("tile")", "UnknownEnumVariant"},
      {R"(3)", "InvalidValue(\"enum variant\")"},
      {R"(null)", "InvalidValue(\"enum variant\")"},
      {R"(["Add"])", "InvalidValue(\"enum variant\")"},
      {R"({"nothing": 1})", "UnknownEnumVariant"},
      {R"({"Concat": []})", "InvalidValue(\"object\")"},
      {R"({"Concat": {}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"axis\", error: "
       "MissingField }] })"},
      {R"({"Slice": {"axis": 0, "start": null}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"end\", error: "
       "MissingField }] })"},
      {R"({"Concat": {"axis": -1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"axis\", error: "
       "OutOfBounds }] })"},
      {R"({"Concat": {"axis": 1.5}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"axis\", error: "
       "UnsupportedConversion }] })"},
      {R"({"Concat": {"axis": "1"}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"axis\", error: "
       "InvalidValue(\"unsigned integer\") }] })"},
      {R"({"Stride": {"axis": 0, "step": 9223372036854775808}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"step\", error: "
       "OutOfBounds }] })"},
      {R"({"Reshape": {"sizes": [1, "x"]}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"sizes\", error: "
       "InvalidValue(\"integer\") }] })"},
      {R"({"Reduce": {"axes": [1, -2], "op_kind": "add"}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"axes\", error: "
       "OutOfBounds }, NamedFieldError { field: \"op_kind\", error: UnknownEnumVariant }] })"},
      {R"({"Gather": {"axis": 0}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"sparsity\", error: "
       "MissingField }] })"},
      {R"({"Pad": {"axis": 0, "left": 1, "right": 2, "value": "Max"}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"value\", error: "
       "UnknownEnumVariant }] })"},
  };
  // The JSON text is streamed into the failure message because many rows share the same expected
  // error.
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(payload_read_error<PrimitiveOp>(text), expected) << text;
  }
}

TEST(PrimitiveOpReader, ValuesRead) {
  // The first-declared rule also holds for the nested enum: {"Min": 0, "Add": 0} reads as Add
  // although Min is written first. Unknown keys such as "extra" are skipped, null becomes an empty
  // optional, and an empty axes list is a valid value. Negative bounds and steps are kept as
  // written, since reading knows no axis size to resolve them against.
  const std::vector<std::pair<std::string, PrimitiveOp>> cases = {
      // The earlier variant in declaration order decides, whatever the key order.
      {R"({"Where": null, "Add": null})", prim::Add{}},
      {R"({"Slice": {"axis": 2, "start": null, "end": -1, "extra": true}})",
       prim::Slice{2, std::nullopt, -1}},
      {R"({"Stride": {"axis": 0, "step": -2}})", prim::Stride{0, -2}},
      {R"({"Reduce": {"axes": [], "op_kind": {"Min": 0, "Add": 0}}})",
       prim::Reduce{{}, ReduceOpKind::Add}},
      {R"({"Gather": {"axis": 1, "sparsity": null}})", prim::Gather{1, std::nullopt}},
      {R"({"Pad": {"axis": 0, "left": 1, "right": 2, "value": {"Custom": 255}}})",
       prim::Pad{0, 1, 2, PadValue::custom(255)}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(read_payload<PrimitiveOp>(text), expected) << text;
  }
  // Read on its own, without an enclosing Reduce, the enum gives its error bare, with no
  // NamedFieldErrors wrapper around it.
  EXPECT_EQ(payload_read_error<ReduceOpKind>(R"("max")"), "UnknownEnumVariant");
  EXPECT_EQ(payload_read_error<ReduceOpKind>(R"(1)"), "InvalidValue(\"enum variant\")");
}

// The ratios 0.5 and 0.25 are exact in binary floating point, so they print as short decimals and
// compare equal after a round trip. A value such as 0.1f would make the expected texts depend on
// how floats are rounded for printing.
const Sparsity kSparsity{-1, 2, 0, 8, SparseRatio{0.5f, 0.25f, true}};

TEST(PrimitiveOpForms, DisplayAndDebug) {
  // Columns are the operator, its display form and its debug form. Display puts the name on the
  // first line and the fields below, except that Pad and Reduce add their value or kind to the
  // first line. Reshape displays its name alone, so its sizes can be seen only in the debug form.
  // Spacing counts: Gather's display has "sparsity :" with a space before the colon, its debug
  // form does not.
  const std::vector<std::tuple<PrimitiveOp, std::string, std::string>> cases = {
      {prim::LessThanOrEqual{}, "LessThanOrEqual", "LessThanOrEqual"},
      {prim::Concat{3}, "Concat\n axis: 3", "Concat { axis: 3 }"},
      {prim::Pad{0, 2, 3, PadValue::zero()}, "Pad(Zero)\n axis: 0 (left:(2) + right(3))",
       "Pad { axis: 0, left: 2, right: 3, value: Zero }"},
      {prim::Pad{1, 0, 0, PadValue::custom(0xAB)}, "Pad(Custom(0xab))\n axis: 1 (left:(0) + right(0))",
       "Pad { axis: 1, left: 0, right: 0, value: Custom(0xab) }"},
      {prim::Slice{2, 1, std::nullopt}, "Slice\n axis: 2, start: Some(1), end: None",
       "Slice { axis: 2, start: Some(1), end: None }"},
      {prim::Tile{1, 4}, "Tile\n axis: 1, size: 4", "Tile { axis: 1, size: 4 }"},
      {prim::Reduce{{1, 3}, ReduceOpKind::Max}, "Reduce with Max\n[1, 3]",
       "Reduce { axes: [1, 3], op_kind: Max }"},
      {prim::Reshape{{-1, 6}}, "Reshape", "Reshape { sizes: [-1, 6] }"},
      {prim::Reshape{}, "Reshape", "Reshape { sizes: [] }"},
      {prim::Permute{{}}, "Permute\n[]", "Permute { permutation: [] }"},
      {prim::Permute{{2, 0, 1}}, "Permute\n[2, 0, 1]", "Permute { permutation: [2, 0, 1] }"},
      {prim::Stride{0, -2}, "Stride\n axis: 0, step: -2", "Stride { axis: 0, step: -2 }"},
      {prim::Slide{1, 4}, "Slide\n axis: 1, window: 4", "Slide { axis: 1, window: 4 }"},
      {prim::Scatter{2}, "Scatter\n axis: 2", "Scatter { axis: 2 }"},
      {prim::GatherElements{5}, "GatherElements\n axis: 5", "GatherElements { axis: 5 }"},
      {prim::Gather{0, std::nullopt}, "Gather\n axis: 0, sparsity : None",
       "Gather { axis: 0, sparsity: None }"},
      {prim::Gather{1, kSparsity},
       "Gather\n axis: 1, sparsity : Some(Sparsity { dummy_index: -1, sparse_axis: 2, batch_axis: "
       "0, total_batches: 8, sparse_ratio: SparseRatio { mean: 0.5, sigma: 0.25, sorted: true } })",
       "Gather { axis: 1, sparsity: Some(Sparsity { dummy_index: -1, sparse_axis: 2, batch_axis: "
       "0, total_batches: 8, sparse_ratio: SparseRatio { mean: 0.5, sigma: 0.25, sorted: true } }) "
       "}"},
  };
  // The expected name is cut from the display text at the first newline, parenthesis or space:
  // "Pad(Zero)..." gives "Pad" and "Reduce with Max..." gives "Reduce". When none occurs,
  // find_first_of returns npos and substr keeps the whole text, as for "Reshape".
  for (const auto& [op, display, debug] : cases) {
    EXPECT_EQ(ir_common::to_string(op), display);
    EXPECT_EQ(base::debug_string(op), debug);
    // The name always comes first, whole.
    EXPECT_EQ(display.substr(0, display.find_first_of("\n( ")), op.name());
  }
  EXPECT_EQ(fmt::format("{}", ReduceOpKind::Div), "Div");
}

TEST(PrimitiveOpForms, JsonFormAndRoundTrip) {
  // A variant without fields is written as a bare string, one with fields as an object whose
  // single key is the variant's name.
  EXPECT_EQ(base::to_json_string(PrimitiveOp(prim::Sqrt{})), R"("Sqrt")");
  // An empty optional is written as null instead of being dropped. The reader depends on this,
  // because an absent key is a MissingField error.
  EXPECT_EQ(base::to_json_string(PrimitiveOp(prim::Slice{0, std::nullopt, -1})),
            R"({"Slice":{"axis":0,"start":null,"end":-1}})");
  EXPECT_EQ(base::to_json_string(PrimitiveOp(prim::Reduce{{0}, ReduceOpKind::Mul})),
            R"({"Reduce":{"axes":[0],"op_kind":"Mul"}})");
  // The limits UINT64_MAX, INT64_MIN and INT64_MAX need all 64 bits; passing them through a double
  // on the way would change them. Values that no shape would suit, such as an axis of UINT64_MAX
  // or the repeated axes {2, 2}, must survive too, since neither writing nor reading checks them
  // against an input.
  const std::vector<PrimitiveOp> values = {
      prim::Noop{},
      prim::Where{},
      prim::Concat{1},
      prim::Gather{2, kSparsity},
      prim::Gather{0, std::nullopt},
      prim::GatherElements{1},
      prim::Pad{1, 2, 3, PadValue::min()},
      prim::Pad{1, 2, 3, PadValue::custom(UINT64_MAX)},
      prim::Permute{{1, 0}},
      prim::Scatter{0},
      prim::Reduce{{2, 2}, ReduceOpKind::Min},
      prim::Reshape{{-1, 0, INT64_MIN}},
      prim::Slice{0, INT64_MIN, INT64_MAX},
      prim::Slide{3, 2},
      prim::Stride{1, INT64_MIN},
      prim::Tile{UINT64_MAX, 4},
  };
  for (const PrimitiveOp& value : values) expect_json_round_trip(value);
}

}  // namespace
}  // namespace npu::ir::testing
