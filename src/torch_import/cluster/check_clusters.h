#pragma once
// The compile driver's check of the import's clusters: exactly one accelerated cluster between a
// host cluster that feeds it (all placeholders) and one that consumes it (the output node).

#include <cstddef>
#include <span>

#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/cluster/clustered_node.h"

namespace npu::torch_import {

// `accelerated` counts the accelerated clusters; `unaccelerated` holds the host clusters in
// formation order. The first failing rule is the error's message; a model output no DFG output
// can bind to and the operator nodes left on the host side, when there are any, are its cause
// (refusal_context.h).
base::Status check_clusters(const fx::Graph& graph, std::size_t accelerated,
                            std::span<const ClusteredNode> unaccelerated);

}  // namespace npu::torch_import
