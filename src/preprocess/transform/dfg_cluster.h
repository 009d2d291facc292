#pragma once
// The one place where the runner's logging meets the DFG's graphviz rendering: every graph the
// runner logs is appended as a cluster through write_dfg_cluster.

#include <string>
#include <string_view>

#include "ir/graph/graph.h"

namespace npu::preprocess {

// Appends one graphviz cluster of the graph to `text`, under the cluster id and title.
void write_dfg_cluster(const ir::Graph& graph, std::string& text, std::string_view id,
                       std::string_view title);

}  // namespace npu::preprocess
