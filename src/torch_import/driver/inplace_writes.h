#pragma once
// Which in-place writes of a cluster the import can keep. An in-place operator's output stands
// for the operand it writes from then on (alias_table.h), which is sound while nothing else
// shares that operand's memory. PyTorch's view operators do share it: a write into a view
// changes its base, and a write into a base changes the views taken of it before. In the DFG a
// view is a copy, so such a write would reach one side only; it is refused instead of imported
// wrong. A view taken after the write reads the written value, as the import has it.

#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/cluster/clustered_node.h"

namespace npu::torch_import {

// Refuses the first in-place write among the cluster's nodes, in graph order, into a view (its
// operand reaches the memory it writes through a view) or into memory that a view made earlier
// in the graph shares, naming the writer and its operand, then the node that made the memory a
// view is written into, or the view that shares a written operand's memory.
base::Status check_inplace_writes(const fx::Graph& graph, const ClusteredNode& cluster);

}  // namespace npu::torch_import
