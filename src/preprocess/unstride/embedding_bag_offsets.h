#pragma once
// PyTorch's CPU kernel sums an embedding bag of half or single-precision weights on a fast path
// that leaves its offset2bag output empty, but only where the weight's rows and the per-sample
// weights step by one element; a transposed or gapped one takes the slow path, which fills it.
// Once the unstride pass has given such an operator dense operands, it takes the fast path: an
// offset2bag that nothing reads becomes an empty tensor, and one that something reads (which the
// dense operands no longer give) refuses the graph, naming the operator.

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

// Refits every aten EmbeddingBag of the graph, whose outputs and relations are current.
base::Status refit_embedding_bag_offsets(ir::Graph& graph);

}  // namespace npu::preprocess
