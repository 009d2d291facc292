// The Aten kind's rule: ExpandCopy's own check, then the aten inference's output sizes against
// the sizes the output tensors carry, concretely or symbolically, then the element types the
// operator's type rule gives its outputs against the types they carry.
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "aten/result_types.h"
#include "base/debug.h"
#include "ir/verify/graph_level_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/shape_answers.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;
using ir_common::TensorLike;
using TensorRefs = std::vector<std::reference_wrapper<const TensorLike>>;

base::Result<TensorRefs> look_up_all(const ir_common::TensorLookup& tensors,
                                     const std::vector<TensorIndex>& indices) {
  TensorRefs found;
  found.reserve(indices.size());
  for (const TensorIndex index : indices) found.emplace_back(*NPU_TRY(tensors.try_get(index)));
  return found;
}

bool any_dynamic_strided(const TensorRefs& tensors) {
  for (const TensorLike& tensor : tensors) {
    if (tensor.shape.get_if<ir_common::DynamicStridedShape>() != nullptr) return true;
  }
  return false;
}

template <class Sizes>
base::Status compare_aten_shapes(const aten::Aten& aten, const std::vector<Sizes>& expected,
                                 const std::vector<Sizes>& actual) {
  if (expected == actual) return {};
  // Bounded forms: an attribute list and the shapes it makes can hold a million items.
  return base::make_error(fmt::format(fmt::runtime(verify_messages::kAtenShapes),
                                      base::bounded_debug_string(aten),
                                      base::bounded_debug_string(expected),
                                      base::bounded_debug_string(actual)));
}

// Each output's element type against the kind the type rule gives it, where it gives one.
base::Status compare_aten_types(const ir_common::TensorLookup& tensors, const kind::Aten& op,
                                const TensorRefs& outputs) {
  const aten::ResultKinds expected =
      NPU_TRY(aten::result_kinds(*op.inner, op.inputs, outputs.size(), tensors));
  for (std::size_t i = 0; i < expected.size() && i < outputs.size(); ++i) {
    const ir_common::ElementKind actual = outputs[i].get().element_type.kind();
    if (!expected[i] || *expected[i] == actual) continue;
    // The operand list as the rule read it: the own inputs, then the attributes' tensors.
    std::vector<TensorIndex> operands = op.inputs;
    for (const TensorIndex& index : op.inner->attr()) operands.push_back(index);
    std::vector<ir_common::ElementType> operand_types;
    for (const TensorIndex index : operands) {
      operand_types.push_back(NPU_TRY(tensors.try_get(index))->element_type);
    }
    return base::make_error(fmt::format(
        fmt::runtime(verify_messages::kAtenResultType), base::bounded_debug_string(*op.inner), i,
        op.outputs[i].value, ir_common::element_kind_name(actual),
        ir_common::element_kind_name(*expected[i]),
        base::bounded_debug_string(operand_types)));
  }
  return {};
}

}  // namespace

base::Status verify_aten(const ir_common::TensorLookup& tensors, const kind::Aten& op) {
  const aten::Aten& aten = *op.inner;
  const TensorRefs inputs = NPU_TRY(look_up_all(tensors, op.inputs));
  const TensorRefs outputs = NPU_TRY(look_up_all(tensors, op.outputs));
  NPU_TRY(aten.verify_expand_copy(inputs, outputs));

  if (any_dynamic_strided(inputs) || any_dynamic_strided(outputs)) {
    const auto expected = NPU_TRY(aten.infer_output_sym_shapes(op.inputs, tensors));
    std::vector<std::vector<ir_common::SymExpr>> actual;
    actual.reserve(outputs.size());
    for (const TensorLike& output : outputs) {
      actual.push_back(NPU_TRY(ir_common::to_sym_sizes(output.shape)));
    }
    NPU_TRY(compare_aten_shapes(aten, expected, actual));
    return compare_aten_types(tensors, op, outputs);
  }
  const auto expected = NPU_TRY(aten.infer_output_shapes(op.inputs, tensors));
  std::vector<std::vector<std::uint64_t>> actual;
  actual.reserve(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    actual.push_back(NPU_TRY(answer_sizes(op.outputs[i], outputs[i].get().shape)));
  }
  NPU_TRY(compare_aten_shapes(aten, expected, actual));
  return compare_aten_types(tensors, op, outputs);
}

}  // namespace npu::ir
