#pragma once
// Which in-place writes into the model's inputs the DFG carries. The import rewrites a write into
// a new value that stands for the written tensor from then on (alias_table.h); the DFG has no way
// to write an input back, so the value reaches the caller only as an output. A write into an
// input whose last value no output of the cluster carries computes nothing in the DFG, as a
// write into a buffer does; the compile driver warns of each such input.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fx/graph.h"
#include "ir_common/types/tensor_index.h"
#include "torch_import/cluster/clustered_node.h"
#include "torch_import/driver/alias_table.h"

namespace npu::torch_import {

// An input of the model that the import leaves unwritten: its placeholder's position among the
// graph's placeholders and its name.
struct UnreturnedInputWrite {
  std::uint64_t position = 0;
  std::string name;
};

// The placeholders among the cluster's producers (whose tensors are `inputs`, in producer order)
// that the cluster's in-place operators changed (`aliases` after the rewriting), where no tensor
// of `outputs` is the value that stands for them at the end, in producer order.
std::vector<std::string> unreturned_input_writes(
    const fx::Graph& graph, const ClusteredNode& cluster,
    std::span<const ir_common::TensorIndex> inputs, const AliasTable& aliases,
    std::span<const ir_common::TensorIndex> outputs);

}  // namespace npu::torch_import
