#pragma once
// The tensors of one import: a DFG tensor for every output of every FX node, found by the
// output's identity, filled before any node is imported.

#include <string>

#include "base/ordered_map.h"
#include "base/ordered_set.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"
#include "ir_common/types/tensor_uid.h"

namespace npu::torch_import {

struct TensorTable {
  // PyTorch {node, output position} to its tensor; a getitem's key leads to the tensor of the
  // output it selects.
  base::OrderedMap<ir_common::TensorUid, ir_common::TensorIndex> uids;
  ir_common::TensorLikeMap tensors;
  // Nodes without tensor metadata that a dynamic import accepted, in graph order.
  base::OrderedSet<std::string> dynamic_nodes;
};

// The key of output `index` of the node `node`.
inline ir_common::TensorUid pytorch_uid(std::string node, std::uint64_t index) {
  return ir_common::TensorUid{ir_common::tensor_uid::PyTorch{std::move(node), index}};
}

}  // namespace npu::torch_import
