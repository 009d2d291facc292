#pragma once
// Logging a graph into a graph logger: the logger knows nothing of graphs, so these hand it the
// writer that appends the graph's graphviz cluster (Graph::write_graphviz) under the cluster id
// it chooses. A disabled logger draws nothing.

#include <string_view>

#include "utils/graph_logger.h"

namespace npu::ir {

struct Graph;

// The writer that appends the graph's cluster; the graph must outlive it.
utils::GraphLogger::ClusterWriter graph_cluster_writer(const Graph& graph);

// Logs the graph titled "DFG" / titled `title`. A rendering that stops (a broken graph
// invariant) stops the call.
void log_graph(const utils::GraphLogger& logger, const Graph& graph);
void log_graph_with_title(const utils::GraphLogger& logger, const Graph& graph,
                          std::string_view title);

}  // namespace npu::ir
