#pragma once
// Which as_strided reads with a storage offset the import can keep. Given an offset, PyTorch's
// as_strided counts it from the start of the memory its operand lies in; the compiled graph
// holds the operand's elements alone, densely from its first, and counts from there. The two
// agree where the operand starts its memory, which the FX graph shows for a placeholder (its
// elements come in on their own), a parameter or buffer (read from its storage's start) and a
// computed result, and for a view of such a value that keeps its start (a reshape, a slice from
// 0, the first of a split, ...). Where the operand is a slice or a select past the first element,
// another split piece, or an as_strided from a nonzero offset, or a view of one, it may start
// inside its memory, which the traced metadata does not say, and the read is refused.

#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/cluster/clustered_node.h"

namespace npu::torch_import {

// Refuses the first as_strided among the cluster's nodes, in graph order, that something uses,
// that is given a storage offset, and whose operand the graph does not show to start its memory,
// naming the node, the offset, the operand and the view that may move its start.
base::Status check_strided_offsets(const fx::Graph& graph, const ClusteredNode& cluster);

}  // namespace npu::torch_import
