#pragma once
// In-place operators of one cluster rewritten into pure ones. PyTorch's in-place operators write
// into their first operand; the DFG gives every value its own tensor, so the node's output
// stands for the operand from then on, and later readers of the operand read the output. An
// in-place copy between tensors of one layout is no operator at all: the source stands for both.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"  // an Operator is complete only with the nested graph type
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::torch_import {

// The alias groups met so far. One set object per group, shared by all its members; every
// member is represented by one tensor. Ordered maps keep every walk in index order.
struct AliasTable {
  using Group = std::set<ir_common::TensorIndex>;
  std::map<ir_common::TensorIndex, std::shared_ptr<Group>> groups;
  std::map<ir_common::TensorIndex, ir_common::TensorIndex> representative;

  // Puts `written` into the group of `operand` (a new group {operand, written} when it has
  // none) and stores that group under both; every member is then represented by
  // `stands_for` when given, else by `written`.
  void merge(ir_common::TensorIndex operand, ir_common::TensorIndex written,
             std::optional<ir_common::TensorIndex> stands_for = std::nullopt);
};

// The operators that `op` becomes, with its inputs read through the representatives, as the
// cluster's operators are rewritten in order. "aten::add_.Tensor" becomes AddTensor writing its
// own output, which then stands for the first operand; where the operands promote to another
// type than the written tensor's, the addition writes a new tensor of that type (pushed to
// `tensors`) and a ToCopy casts it into the output (inplace_cast.h), and a cast PyTorch does not
// make refuses the node. "aten::copy_" between tensors of the same layout (element type and
// sizes, strides, offset) is dropped (no operator) and its source stands for the destination and
// the output; between others it becomes Copy. An in-place operator with fewer operands than it
// reads, or naming a tensor missing from `tensors`, stops the call.
base::Result<std::vector<ir::Operator>> rewrite_inplace_operator(
    ir::Operator op, AliasTable& aliases, ir_common::TensorLikeMap& tensors);

}  // namespace npu::torch_import
