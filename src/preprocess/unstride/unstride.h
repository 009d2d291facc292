#pragma once
// The unstride pass: after it, the operators of an imported DFG work on densely stored tensors.
// Boundary tensors (graph inputs, outputs, hidden outputs, tensors with data) whose strides are
// the plain row-major ones are relabelled with their sizes; the other strided ones are rebuilt
// as a standard tensor plus a chain of aten copies where the strides allow (standard_tensor.h).
// Every remaining strided operand of an aten, primitive, model-rewriter or model-compression
// operator is bridged by a Reshape to or from a new plain tensor, aten view operators become
// their copying twins, and a transformer runner folds reshape chains, bypasses no-ops and
// removes what the outputs no longer need; an embedding bag's offset2bag is then refitted to its
// dense operands (embedding_bag_offsets.h). No aten view operator is left; a strided shape stays
// only at the ends of Reshape operators and on boundary tensors that could not be rebuilt.

#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

// Boundary tensor -> the tensor its operators use in its place.
using ReplacementMap = std::unordered_map<ir_common::TensorIndex, ir_common::TensorIndex>;

// Runs the pass in place. Errors end it at once and are returned unchanged; the graph keeps
// what was changed before.
base::Status unstride_graph(ir::Graph& graph);

// The aten, primitive, model-rewriter and model-compression operators, in insertion order.
std::vector<ir::OperatorIndex> collect_unstride_operators(const ir::Graph& graph);

// The tensor an operator reads in place of `input`: for a strided one a new plain tensor that a
// new Reshape makes from it; otherwise its replacement, or itself.
base::Result<ir_common::TensorIndex> unstride_operator_inputs(ir::Graph& graph,
                                                              const ReplacementMap& replacements,
                                                              ir_common::TensorIndex input);
// The tensor an operator writes in place of `output`: for a strided one a new plain tensor that
// a new Reshape carries into it; otherwise its replacement, or itself. A wrapped scalar output
// is refused.
base::Result<ir_common::TensorIndex> unstride_operator_outputs(ir::Graph& graph,
                                                               const ReplacementMap& replacements,
                                                               ir_common::TensorIndex output);

}  // namespace npu::preprocess
