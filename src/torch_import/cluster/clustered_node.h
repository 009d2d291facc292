#pragma once
// One cluster of FX nodes: its kind, its members in the order the clustering took them, and the
// nodes outside it that it feeds (consumers) and reads (producers). The clustering builds
// clusters; the import binds a cluster's graph inputs and outputs through them.

#include <string>
#include <vector>

#include "base/describe.h"
#include "base/ordered_set.h"
#include "fx/graph.h"
#include "torch_import/cluster/cluster_kind.h"

namespace npu::torch_import {

using NameSet = base::OrderedSet<std::string>;

struct ClusteredNode {
  ClusterKind kind = ClusterKind::UnAcceleratable;
  NameSet node_names;
  NameSet consumers;  // outside nodes that use a member
  NameSet producers;  // outside nodes a member uses, get_attr nodes excepted

  bool operator==(const ClusteredNode&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ClusteredNode>("ClusteredNode", field("kind", &ClusteredNode::kind),
                                 field("node_names", &ClusteredNode::node_names),
                                 field("consumers", &ClusteredNode::consumers),
                                 field("producers", &ClusteredNode::producers));
  }

  // The cluster of `members` (in this order): consumers are the members' users outside it, in
  // member order then user order; producers the members' input nodes outside it that are not
  // get_attr nodes, in the same way. A member or input node the graph does not hold stops the
  // call.
  static ClusteredNode create(const fx::Graph& graph, ClusterKind kind,
                              const std::vector<std::string>& members);

  // The members whose values leave the cluster, in the consumers' order and, per consumer, in
  // its input order. A consumer the graph does not hold stops the call.
  NameSet output_nodes(const fx::Graph& graph) const;
};

// The node named `name`; stops the call when the graph has none (names the caller made itself).
const fx::Node& node_named(const fx::Graph& graph, const std::string& name);

}  // namespace npu::torch_import
