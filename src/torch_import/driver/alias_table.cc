/*
 * Turns in-place operators into pure ones while tracking which tensor now holds each overwritten
 * value. Operators must be passed in execution order, sharing one AliasTable: each call first
 * redirects the inputs through the table, then records its own write for the calls after it.
 */
#include "torch_import/driver/alias_table.h"

#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/checked.h"
#include "torch_import/driver/inplace_cast.h"

namespace npu::torch_import {

namespace {

constexpr std::string_view kAddInPlace = "aten::add_.Tensor";

}  // namespace

void AliasTable::merge(ir_common::TensorIndex operand, ir_common::TensorIndex written,
                       std::optional<ir_common::TensorIndex> stands_for) {
  std::shared_ptr<Group> group;
  if (const auto found = groups.find(operand); found != groups.end()) {
    group = found->second;
    group->insert(written);
  } else {
    group = std::make_shared<Group>(Group{operand, written});
    groups[operand] = group;
  }
  groups[written] = group;
  const ir_common::TensorIndex chosen = stands_for.value_or(written);
  // Every member moves, not just the new one: merge(1, 2) then merge(2, 3) gives the group {1, 2,
  // 3}, all read as 3.
  for (const ir_common::TensorIndex member : *group) representative[member] = chosen;
}

base::Result<std::vector<ir::Operator>> rewrite_inplace_operator(
    ir::Operator op, AliasTable& aliases, ir_common::TensorLikeMap& tensors) {
  // Copied before the substitution, because merges are keyed by the tensor the program named. If d
  // currently reads as s after a copy, merging an add into d under s would redirect s too.
  const std::vector<ir_common::TensorIndex> original_inputs = op.option.inputs();
  if (!aliases.representative.empty()) {
    for (ir_common::TensorIndex& input : op.option.inputs_mut()) {
      if (const auto found = aliases.representative.find(input);
          found != aliases.representative.end()) {
        input = found->second;
      }
    }
  }
  std::vector<ir::Operator> rewritten;

  auto* aten_kind = op.option.get_if<ir::kind::Aten>();
  if (aten_kind == nullptr) {
    rewritten.push_back(std::move(op));
    return rewritten;
  }
  aten::Aten& value = *aten_kind->inner;

  if (const auto* add = value.get_if<aten::op::Add_Tensor>()) {
    const ir_common::TensorIndex operand = base::at(original_inputs, 0);
    const ir_common::TensorIndex written = base::at(aten_kind->outputs, 0);
    aten::op::AddTensor pure;
    pure.alpha = add->alpha;
    value = aten::Aten(std::move(pure));
    rewritten = NPU_TRY(in_written_type(std::move(op), kAddInPlace, tensors));
    // Merged after the operator's own inputs were redirected, so it still reads the old value.
    aliases.merge(operand, written);
    return rewritten;
  }

  if (const auto* copy = value.get_if<aten::op::Copy_>()) {
    const ir_common::TensorIndex destination = base::at(original_inputs, 0);
    const ir_common::TensorIndex source = base::at(aten_kind->inputs, 1);
    const ir_common::TensorIndex written = base::at(aten_kind->outputs, 0);
    const ir_common::TensorLike& source_tensor = tensors.get(source);
    const ir_common::TensorLike& destination_tensor = tensors.get(destination);
    if (source_tensor.same_layout(destination_tensor)) {
      // No operator is emitted, so nothing computes `written`; it and the destination read as the
      // source. The source stays outside the group, so later writes to the destination leave it
      // alone.
      aliases.merge(destination, written, source);
      return rewritten;
    }
    aliases.merge(destination, written);
    // The copy computes the destination's type, which its output has.
    aten::op::Copy pure;
    pure.non_blocking = copy->non_blocking;
    value = aten::Aten(std::move(pure));
  }
  rewritten.push_back(std::move(op));
  return rewritten;
}

}  // namespace npu::torch_import
