// The aten type rule against the element types PyTorch computes, row by row over the table
// gen_torch_result_types.py writes (every operand type, tensors with dimensions, 0-dimensional
// ones and wrapped numbers), and what the rule leaves open.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "aten/result_types.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_value.h"
#include "ir_common/tensor/map.h"
#include "tests/aten/torch_table.h"

namespace npu::aten {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorLike;
using ir_common::TensorShape;

// Replays a table of operators and operand types through result_kinds and compares the answers
// with the element kinds recorded from PyTorch. For each row the operands are pushed into a fresh
// TensorLikeMap, the operator is read from JSON, and the rule receives the operand indices
// together with the number of outputs. A second test pins the cases where the rule gives no
// answer, or an answer for some outputs only. Kind names from the table are matched exactly
// against kElementKindNames.
std::optional<ElementKind> kind_named(std::string_view name) {
  for (std::size_t i = 0; i < ir_common::kNumElementKinds; ++i) {
    if (ir_common::kElementKindNames[i] == name) return static_cast<ElementKind>(i);
  }
  return std::nullopt;
}

// A tensor of the kind in the form a table operand names: "dim", "zero" or "wrapped".
TensorLike operand(ElementKind kind, std::string_view form) {
  // The form decides the shape: wrapped marks a plain number, zero gives an empty size list, and
  // dim gives one dimension of size 2. Other names would fall through to the last case, so
  // push_operands checks the form before calling.
  const ElementType type(kind);
  if (form == "wrapped") return TensorLike::from_shape(TensorShape::wrapped_scalar(), type);
  return TensorLike::from_sizes(form == "zero" ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{2},
                                type);
}

// Pushes the operands of a row's list, naming each in `seen`; false when one names no kind or
// form.
bool push_operands(const base::JsonValue* list, ir_common::TensorLikeMap& map,
                   std::vector<ir_common::TensorIndex>* indices, std::string& seen) {
  // A null list counts as no operands and succeeds.
  if (list == nullptr) return true;
  for (const base::JsonValue& entry : list->elements()) {
    // An entry is a pair of kind and form; the size is checked before both positions are read.
    // Entries pushed before a malformed one stay in the map.
    if (entry.size() != 2) return false;
    const auto kind = kind_named(entry.elements()[0].as_string());
    const std::string_view form = entry.elements()[1].as_string();
    if (!kind || (form != "dim" && form != "zero" && form != "wrapped")) return false;
    const ir_common::TensorIndex index = map.push(operand(*kind, form));
    seen += fmt::format(" {} {}", ir_common::element_kind_name(*kind), form);
    // A null `indices` means that the tensors go into the map without becoming operands of the
    // call, as with tensors that are named by an attribute.
    if (indices != nullptr) indices->push_back(index);
  }
  return true;
}

TEST(AtenResultTypes, EveryRowOfTheTorchTableAgrees) {
  auto document = testing::read_torch_table(NPU_ATEN_RESULT_TYPE_TABLE);
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const base::JsonValue* rows = document->root().find("rows");
  ASSERT_NE(rows, nullptr);
  // The lower bound keeps an empty or truncated table from passing simply because the loop had
  // little to do.
  ASSERT_GE(rows->size(), 4000u);
  for (const base::JsonValue& row : rows->elements()) {
    auto aten = base::from_value<Aten>(*row.find("aten"));
    ASSERT_TRUE(aten.has_value()) << base::debug_string(aten.error());
    // Built anew for each row, so that indices and types from one row cannot leak into the next.
    ir_common::TensorLikeMap map;
    std::vector<ir_common::TensorIndex> inputs;
    std::string seen;
    ASSERT_TRUE(push_operands(row.find("inputs"), map, &inputs, seen));
    // These follow the inputs into the same map, since the rule looks up tensors named by
    // attributes there too. The order of the two calls fixes which index each tensor gets.
    ASSERT_TRUE(push_operands(row.find("tensors"), map, nullptr, seen));
    std::vector<ElementKind> torch_kinds;
    for (const base::JsonValue& output : row.find("outputs")->elements()) {
      const auto kind = kind_named(output.as_string());
      ASSERT_TRUE(kind.has_value()) << output.as_string();
      torch_kinds.push_back(*kind);
    }
    // Names the operator and its operands in any failure below. Each operand in `seen` begins with
    // a space, so the text needs none after "on".
    SCOPED_TRACE(fmt::format("{} on{}", base::dbg(*aten), seen));
    auto rule = result_kinds(*aten, inputs, torch_kinds.size(), map);
    ASSERT_TRUE(rule.has_value()) << rule.error().message();
    ASSERT_EQ(rule->size(), torch_kinds.size());
    // The first output must have an answer; otherwise the skip in the loop below could let a row
    // pass without comparing anything.
    ASSERT_TRUE(rule->front().has_value()) << "the rule leaves the first output open";
    for (std::size_t i = 0; i < torch_kinds.size(); ++i) {
      // Later outputs may be left open, and these are not compared.
      if (!(*rule)[i]) continue;
      // Names are compared instead of enumerators so that a mismatch prints readable text.
      EXPECT_EQ(ir_common::element_kind_name(*(*rule)[i]),
                ir_common::element_kind_name(torch_kinds[i]))
          << "output " << i;
    }
  }
}

TEST(AtenResultTypes, WhatTheRuleLeavesOpen) {
  ir_common::TensorLikeMap map;
  const auto f32 = map.push(operand(ElementKind::Float32, "dim"));
  const auto f8 = map.push(operand(ElementKind::Float8e4m3, "dim"));
  const auto bf16 = map.push(operand(ElementKind::Bfloat16, "dim"));
  struct Case {
    const char* what;
    Aten aten;
    std::vector<ir_common::TensorIndex> inputs;
    std::size_t outputs;
    // An empty list means that no rule applies at all. A list with an empty entry means that the
    // rule applies but leaves that output open, so {} and {std::nullopt} are different
    // expectations.
    ResultKinds expected;
  };
  using K = ElementKind;
  // The narrow Float8e4m3 type withdraws the whole answer whether it arrives as an input or
  // through the attribute of Cat. NativeLayerNorm settles its first output as Bfloat16 and leaves
  // two open, while MaxDim settles both, with integers for the indices.
  const std::vector<Case> cases = {
      {"an aten Noop has no rule", Aten(), {f32}, 1, {}},
      {"an operand of a narrow type the preprocessing gave", Aten(op::MulTensor{}), {f32, f8}, 1,
       {}},
      {"a tensor an attribute names, of a narrow type", Aten(op::Cat{{f32, f8}, 0}), {}, 1, {}},
      {"a normalisation's statistics", Aten(op::NativeLayerNorm{{4}, std::nullopt, std::nullopt, 1e-5}),
       {bf16}, 3, {K::Bfloat16, std::nullopt, std::nullopt}},
      {"a half-precision softmax into float32", Aten(op::Softmax{0, true}), {bf16}, 1,
       {std::nullopt}},
      {"a max with indices", Aten(op::MaxDim{0, false}), {bf16}, 2, {K::Bfloat16, K::RawInt64}},
  };
  for (const Case& c : cases) {
    auto rule = result_kinds(c.aten, c.inputs, c.outputs, map);
    ASSERT_TRUE(rule.has_value()) << c.what;
    EXPECT_EQ(*rule, c.expected) << c.what;
  }
  // A tensor that is not there is the lookup's error.
  const std::vector<ir_common::TensorIndex> missing = {ir_common::TensorIndex{9}};
  // The map holds three tensors, so index 9 names none of them, and the failure has to reach the
  // caller instead of turning into an open answer.
  EXPECT_FALSE(result_kinds(Aten(op::Relu{}), missing, 1, map).has_value());
}

}  // namespace
}  // namespace npu::aten
