#pragma once
// The import road from a torch.fx.GraphModule to one checked DFG, as the compile driver calls
// it: tensor population, clustering, and for each accelerable cluster its nodes imported in
// order, the in-place operators rewritten, the cluster's graph assembled, checked and merged.
// A cluster that cannot become a graph fails the import, or with `ignore_compile_error` is
// left to the host. Nothing here recurses on the graph's size.

#include <string>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "fx/graph.h"
#include "fx/py_ref.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "torch_import/cluster/clustered_node.h"
#include "torch_import/driver/bindings.h"
#include "torch_import/driver/input_writes.h"
#include "torch_import/tensors/parameter_cache.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

struct ImportResult {
  std::vector<ClusteredNode> accelerated;    // clusters that became graphs, in cluster order
  std::vector<ClusteredNode> unaccelerated;  // host clusters, refused accelerable ones included
  ir::Graph dfg;                             // the merged graph of every accelerated cluster
  ImportBindings bindings;
  // The inputs written in place whose value no output carries, in placeholder order.
  std::vector<UnreturnedInputWrite> unreturned_input_writes;
};

// One accelerable cluster's graph, and the placeholders it writes without returning the value
// (input_writes.h), in producer order.
struct ClusterDfg {
  ir::Graph dfg;
  std::vector<std::string> unreturned_input_writes;
};

struct GraphImporter {
  fx::Graph graph;
  fx::PyRef module;  // the GraphModule; parameters and buffers are read through it
  bool ignore_compile_error = false;

  // Reads the module's `graph` attribute; a Python error comes back as an error report.
  static base::Result<GraphImporter> create(fx::PyRef module, bool ignore_compile_error);

  // Populates the tensors (parameters through `cache`), clusters the graph and imports every
  // accelerable cluster. A static import (`dynamic` false) refuses nodes without tensor
  // metadata. Emits the INFO events "clustering graph..." and the two cluster counts.
  base::Result<ImportResult> import_and_cluster(ParameterCache& cache, bool dynamic) const;

  // The checked graph of one accelerable cluster: its operators, its producers as inputs and
  // its output nodes as outputs, the tensors its operators name (copies sharing the table's
  // data), in-place operators rewritten. A producer or output node without a tensor in the
  // table, an in-place write through a view (inplace_writes.h) and an as_strided from a storage
  // offset of an operand that may start inside its memory (strided_offsets.h) are refused with a
  // report naming the node.
  base::Result<ClusterDfg> create_dfg(const ClusteredNode& cluster, TensorTable& table) const;

  // The operators of the cluster's nodes in the graph's order; get_attr nodes give none.
  base::Result<std::vector<ir::Operator>> import_cluster_operators(const ClusteredNode& cluster,
                                                                   TensorTable& table) const;

  // The operators of the node named `name`.
  base::Result<std::vector<ir::Operator>> import_node(const std::string& name,
                                                      TensorTable& table) const;
};

}  // namespace npu::torch_import
