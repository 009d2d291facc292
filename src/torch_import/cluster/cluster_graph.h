#pragma once
// Cutting an FX graph into clusters: a topological walk (Kahn's algorithm) with one ready stack
// per kind that drains the host stack and the accelerable stack in turn; every non-empty drain
// is one cluster. An ordinary model gives three: inputs and parameters, the operators, the
// output. Every walk here is iterative, whatever the graph's size.

#include <string>
#include <vector>

#include "base/ordered_map.h"
#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/cluster/classify.h"
#include "torch_import/cluster/clustered_node.h"

namespace npu::torch_import {

using NodeInputs = base::OrderedMap<std::string, std::vector<std::string>>;
using Classifier = ClusterKind (*)(const fx::Graph&, const fx::Node&);

// Every node's input-node names (args, then kwargs; a repeated reference listed each time), in
// graph order.
NodeInputs collect_node_inputs(const fx::Graph& graph);

// The clusters in the order the walk formed them; each cluster's members in the order it took
// them, which is topological. Fails when some node never became ready (a cycle, or an input
// that names no node), and on a broken cluster list (see check_cluster_list).
base::Result<std::vector<ClusteredNode>> cluster_graph(const fx::Graph& graph,
                                                       Classifier classify = classify_node);

// The guards on a cluster list: no node in two clusters, and no circle of clusters through
// their producers (a producer in no cluster stops the call).
base::Status check_cluster_list(const std::vector<ClusteredNode>& clusters);

}  // namespace npu::torch_import
