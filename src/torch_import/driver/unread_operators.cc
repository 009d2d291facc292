/*
 * Drops operators with unread results in one backward pass, growing the set of read tensors from
 * the graph's outputs.
 */
#include "torch_import/driver/unread_operators.h"

#include <algorithm>
#include <set>
#include <utility>

namespace npu::torch_import {

std::vector<ir::Operator> without_unread_operators(
    std::vector<ir::Operator> operators, std::span<const ir_common::TensorIndex> outputs) {
  std::set<ir_common::TensorIndex> read(outputs.begin(), outputs.end());
  std::vector<ir::Operator> kept;
  kept.reserve(operators.size());
  // Going backwards, readers are decided before their writers. With outputs {5}, 2->5 is kept and
  // adds 2, 1->3 is dropped, and 1->2 is kept.
  for (auto op = operators.rbegin(); op != operators.rend(); ++op) {
    const std::vector<ir_common::TensorIndex> written = op->option.outputs();
    if (std::none_of(written.begin(), written.end(),
                     [&](ir_common::TensorIndex index) { return read.contains(index); })) {
      continue;
    }
    // Inputs must be collected before the move below empties the operator.
    for (const ir_common::TensorIndex index : op->option.inputs()) read.insert(index);
    kept.push_back(std::move(*op));
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace npu::torch_import
