/*
 * Wraps a graph in a callback and hands that to the logger, so the graphviz text is produced only
 * when the logger calls back with its buffer, cluster id and title.
 */
#include "ir/graph/graph_logging.h"

#include "ir/graph/graph.h"

namespace npu::ir {

utils::GraphLogger::ClusterWriter graph_cluster_writer(const Graph& graph) {
  return [&graph](std::string& text, std::string_view id, std::string_view title) {
    graph.write_graphviz(text, id, title);
  };
}

void log_graph(const utils::GraphLogger& logger, const Graph& graph) {
  logger.log(graph_cluster_writer(graph));
}

void log_graph_with_title(const utils::GraphLogger& logger, const Graph& graph,
                          std::string_view title) {
  logger.log_with_title(graph_cluster_writer(graph), title);
}

}  // namespace npu::ir
