#pragma once
// The kind of one FX node: accelerable when it calls an operator the import accepts (or picks an
// item of such a node's result), host otherwise. Classification never fails.

#include "fx/graph.h"
#include "torch_import/cluster/cluster_kind.h"

namespace npu::torch_import {

// A call-function node whose torch-operator or built-in target is in the aten, model-compression
// or model-rewriter set is Acceleratable; a "getitem" takes the kind of the node it picks from
// (the last of its input nodes, followed along chains of getitems); everything else, including a
// getitem without input, with a producer the graph does not hold, or in a chain that leads back
// to itself, is UnAcceleratable.
ClusterKind classify_node(const fx::Graph& graph, const fx::Node& node);

}  // namespace npu::torch_import
