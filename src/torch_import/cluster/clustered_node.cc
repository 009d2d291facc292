// Building a cluster from its members, and the members its consumers read.

#include "torch_import/cluster/clustered_node.h"

#include "base/panic.h"
#include "torch_import/cluster/messages.h"

namespace npu::torch_import {

// Returns a reference into the graph's own map, so it is valid only while the graph holds that
// entry.
const fx::Node& node_named(const fx::Graph& graph, const std::string& name) {
  auto found = graph.named_nodes.find(name);
  if (found == graph.named_nodes.end()) base::panic(std::string(messages::kNoEntry));
  return found->second;
}

ClusteredNode ClusteredNode::create(const fx::Graph& graph, ClusterKind kind,
                                    const std::vector<std::string>& members) {
  ClusteredNode cluster;
  cluster.kind = kind;
  // All members go in before the loop starts, so an edge between two members counts as internal
  // whichever of them comes first. Filling the set inside the loop would list later members as
  // consumers of earlier ones.
  cluster.node_names.insert(members.begin(), members.end());
  for (const std::string& member : members) {
    const fx::Node& node = node_named(graph, member);
    for (const std::string& user : node.users) {
      if (!cluster.node_names.contains(user)) cluster.consumers.insert(user);
    }
    for (const std::string& input : node.input_nodes()) {
      if (cluster.node_names.contains(input)) continue;
      if (node_named(graph, input).op == fx::NodeOp::GetAttr) continue;
      cluster.producers.insert(input);
    }
  }
  return cluster;
}

NameSet ClusteredNode::output_nodes(const fx::Graph& graph) const {
  NameSet outputs;
  for (const std::string& consumer : consumers) {
    // Walks back from the consumers, so a member used only inside the cluster is left out, and one
    // read by two consumers is listed once.
    for (const std::string& input : node_named(graph, consumer).input_nodes()) {
      if (node_names.contains(input)) outputs.insert(input);
    }
  }
  return outputs;
}

}  // namespace npu::torch_import
