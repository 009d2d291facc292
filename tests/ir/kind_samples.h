#pragma once
// One value of every operator kind whose payloads are built, with distinct operands and attributes
// so that a misplaced or missing member shows.

#include <vector>

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"

namespace npu::ir::testing {

using ir_common::TensorIndex;

inline TensorIndex t(std::uint64_t n) { return TensorIndex{n}; }

// A nested graph with one input, one output and no operators.
Graph small_graph();

// One sample per buildable kind, in catalogue order.
std::vector<OperatorKind> buildable_kind_samples();

}  // namespace npu::ir::testing
