#pragma once
// The compile driver's check of the import's clusters: exactly one accelerated cluster between a
// host cluster that feeds it (all placeholders) and one that consumes it (the output node).

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/cluster/clustered_node.h"

namespace npu::torch_import {

// `accelerated` counts the accelerated clusters; `unaccelerated` holds the host clusters in
// formation order; `training_line` is what training mode computes on the host side, if
// anything (training_mode_context, built once by the import's caller). The first failing rule is
// the error's message; its cause says what to change, when there is something to say
// (refusal_context.h): a model output no DFG output can bind to, a model that computes nothing
// on its inputs (no cluster accelerated), the training line, and the operator nodes left on the
// host side.
base::Status check_clusters(const fx::Graph& graph, std::size_t accelerated,
                            std::span<const ClusteredNode> unaccelerated,
                            const std::optional<std::string>& training_line = std::nullopt);

}  // namespace npu::torch_import
