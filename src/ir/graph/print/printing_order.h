#pragma once
// The order in which the DFG text lists a graph's operators: a topological order of the
// dependency graph, every operator of the group a node, valid or not.

#include <vector>

#include "ir/ops/operator_index.h"

namespace npu::ir {

struct Graph;

// Nodes without incoming edges go on a stack in node order (the last is taken first). Taking a
// node marks it taken and pushes, from its newest outgoing edge to its oldest, each edge's target
// once all of that target's incoming edges come from taken nodes; nodes already taken are
// skipped when popped. Operators on a cycle are never taken. Iterative: no recursion on the
// graph's size.
std::vector<OperatorIndex> printing_order(const Graph& graph);

}  // namespace npu::ir
