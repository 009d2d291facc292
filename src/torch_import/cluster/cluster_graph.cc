// The clustering walk and its guards.

#include "torch_import/cluster/cluster_graph.h"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "base/debug.h"
#include "base/panic.h"
#include "base/trace.h"
#include "torch_import/cluster/messages.h"

namespace npu::torch_import {

namespace {

constexpr std::size_t kKinds = 2;
constexpr std::size_t slot(ClusterKind kind) { return static_cast<std::size_t>(kind); }

// The working state of one walk: who uses each name, and per kind the ready stack (taken from
// its end) and the names still waiting with their count of untaken input references.
struct Walk {
  std::unordered_map<std::string, std::vector<std::string>> users;
  std::array<std::vector<std::string>, kKinds> ready;
  std::array<std::unordered_map<std::string, std::size_t>, kKinds> waiting;

  // One reference to a taken node is released for `user`; at zero left it becomes ready. A node
  // waits only under its own kind, so at most one of the two lookups finds it.
  void release(const std::string& user) {
    for (ClusterKind kind : {ClusterKind::Acceleratable, ClusterKind::UnAcceleratable}) {
      auto& waits = waiting[slot(kind)];
      auto found = waits.find(user);
      if (found == waits.end()) continue;
      if (--found->second == 0) {
        waits.erase(found);
        ready[slot(kind)].push_back(user);
      }
    }
  }

  // Takes every node of `kind` that is or becomes ready; a user of the same kind released on the
  // way joins this drain, one of the other kind waits for the next drain of its kind.
  std::vector<std::string> drain(ClusterKind kind) {
    std::vector<std::string> taken;
    auto& stack = ready[slot(kind)];
    while (!stack.empty()) {
      std::string name = std::move(stack.back());
      stack.pop_back();
      for (const std::string& user : users[name]) release(user);
      taken.push_back(std::move(name));
    }
    return taken;
  }
};

std::vector<std::string> graph_node_names(const fx::Graph& graph) {
  std::vector<std::string> names;
  names.reserve(graph.named_nodes.size());
  for (const auto& [name, node] : graph.named_nodes) names.push_back(name);
  return names;
}

base::Status check_complete(const fx::Graph& graph, const std::vector<ClusteredNode>& clusters) {
  std::vector<std::string> clustered;
  for (const ClusteredNode& cluster : clusters) {
    clustered.insert(clustered.end(), cluster.node_names.begin(), cluster.node_names.end());
  }
  if (clustered.size() == graph.named_nodes.size()) return {};
  const std::unordered_set<std::string> taken(clustered.begin(), clustered.end());
  std::vector<std::string> outer;
  for (const auto& [name, node] : graph.named_nodes) {
    if (!taken.contains(name)) outer.push_back(name);
  }
  return base::make_error(fmt::format(fmt::runtime(messages::kIncomplete),
                                      base::debug_string(clustered),
                                      base::debug_string(graph_node_names(graph)),
                                      base::debug_string(outer)));
}

}  // namespace

NodeInputs collect_node_inputs(const fx::Graph& graph) {
  NodeInputs inputs;
  for (const auto& [name, node] : graph.named_nodes) inputs.insert({name, node.input_nodes()});
  return inputs;
}

base::Result<std::vector<ClusteredNode>> cluster_graph(const fx::Graph& graph,
                                                       Classifier classify) {
  using base::TraceLevel;
  NPU_TRACE(TraceLevel::Debug, messages::kClusterTarget,
            std::string(messages::kGraphNodes) + base::debug_string(graph_node_names(graph)), {});

  const NodeInputs inputs = collect_node_inputs(graph);
  Walk walk;
  for (const auto& [name, node] : graph.named_nodes) {
    const ClusterKind kind = classify(graph, node);
    walk.users.try_emplace(name);
    const std::vector<std::string>& node_inputs = inputs.at(name);
    if (node_inputs.empty()) {
      walk.ready[slot(kind)].push_back(name);
    } else {
      walk.waiting[slot(kind)][name] = node_inputs.size();
    }
    for (const std::string& input : node_inputs) walk.users[input].push_back(name);
  }

  std::vector<ClusteredNode> clusters;
  while (!walk.ready[slot(ClusterKind::UnAcceleratable)].empty() ||
         !walk.ready[slot(ClusterKind::Acceleratable)].empty()) {
    for (ClusterKind kind : {ClusterKind::UnAcceleratable, ClusterKind::Acceleratable}) {
      std::vector<std::string> members = walk.drain(kind);
      if (!members.empty()) clusters.push_back(ClusteredNode::create(graph, kind, members));
    }
  }

  NPU_TRY(check_complete(graph, clusters));
  NPU_TRACE(TraceLevel::Debug, messages::kClusterTarget,
            std::string(messages::kClusters) + base::debug_string(clusters), {});
  NPU_TRY(check_cluster_list(clusters));
  return clusters;
}

base::Status check_cluster_list(const std::vector<ClusteredNode>& clusters) {
  // Disjointness: which cluster holds each name.
  std::unordered_map<std::string, std::size_t> holder;
  for (std::size_t index = 0; index < clusters.size(); ++index) {
    for (const std::string& name : clusters[index].node_names) {
      auto [found, inserted] = holder.try_emplace(name, index);
      if (!inserted) {
        return base::make_error(fmt::format(fmt::runtime(messages::kIntersection), name,
                                            base::debug_string(clusters[index]),
                                            base::debug_string(clusters[found->second])));
      }
    }
  }

  // Acyclicity: a depth-first walk over producer links with an explicit stack. A cluster is on
  // the path from when it is expanded until it is popped.
  std::vector<bool> visited(clusters.size(), false);
  std::vector<bool> on_path(clusters.size(), false);
  std::vector<std::size_t> stack;
  for (std::size_t root = 0; root < clusters.size(); ++root) {
    if (visited[root]) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const std::size_t top = stack.back();
      if (visited[top]) {
        on_path[top] = false;
        stack.pop_back();
        continue;
      }
      visited[top] = true;
      on_path[top] = true;
      for (const std::string& producer : clusters[top].producers) {
        auto found = holder.find(producer);
        if (found == holder.end()) base::panic(std::string(messages::kNoEntry));
        const std::size_t next = found->second;
        if (!visited[next]) {
          stack.push_back(next);
        } else if (on_path[next]) {
          return base::make_error(std::string(messages::kCycle));
        }
      }
    }
  }
  return {};
}

}  // namespace npu::torch_import
