/*
 * Turns an FX graph into one merged DFG plus the bindings that tie its inputs and outputs back to
 * the FX names. Control runs from reading the module's graph to filling one tensor table,
 * clustering, and building a graph per accelerable cluster, which is appended to the result. The
 * tensor table is shared by all clusters, whereas the alias table lives for one cluster only.
 * Within a cluster the operators are imported first, then rewritten against a private copy of the
 * tensor entries, pruned, preprocessed and verified. The bindings are collected beside the merge,
 * so both must walk the clusters in the same order.
 */
#include "torch_import/driver/graph_importer.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "base/debug.h"
#include "base/ordered_set.h"
#include "base/trace.h"
#include "preprocess/driver/preprocess_dfg.h"
#include "pyutil/boundary.h"
#include "torch_import/cluster/cluster_graph.h"
#include "torch_import/cluster/messages.h"
#include "torch_import/driver/alias_table.h"
#include "torch_import/driver/cat_casts.h"
#include "torch_import/driver/inplace_writes.h"
#include "torch_import/driver/messages.h"
#include "torch_import/driver/strided_offsets.h"
#include "torch_import/driver/unread_operators.h"
#include "torch_import/importers/node_import.h"
#include "torch_import/tensors/populate.h"

namespace npu::torch_import {

namespace {

namespace py = pybind11;
namespace msg = import_messages;
using base::TraceLevel;
using NameOrder = base::OrderedSet<std::string>;

constexpr const char* kTarget = messages::kDfgImportTarget;

void trace_import(TraceLevel level, std::string message) {
  NPU_TRACE(level, kTarget, std::move(message), {});
}

// The positions of `names` in `order`, nothing for a name it does not hold.
std::vector<std::optional<std::uint64_t>> positions_in(const NameSet& names,
                                                        const NameOrder& order) {
  // One entry is written per name, found or not, so the result stays parallel to `names`. With the
  // order a, b, c, the name c gives 2 and an unknown name gives an empty entry, which
  // reorder_by_bindings later refuses.
  std::vector<std::optional<std::uint64_t>> positions;
  positions.reserve(names.size());
  for (const std::string& name : names) {
    const auto found = order.find(name);
    if (found == order.end()) {
      positions.emplace_back();
    } else {
      positions.emplace_back(static_cast<std::uint64_t>(found - order.begin()));
    }
  }
  return positions;
}

// The tensor of output 0 of each node, refused (with the node's role) when the table holds
// none: a node whose tensor metadata list was empty.
base::Result<std::vector<ir_common::TensorIndex>> boundary_tensors(const NameSet& names,
                                                                   const TensorTable& table,
                                                                   std::string_view role) {
  std::vector<ir_common::TensorIndex> tensors;
  tensors.reserve(names.size());
  // The tensors follow the iteration order of `names`. The bindings are computed over the same
  // name sets, which is what makes entry i of a binding list belong to tensor i. The first name
  // without a tensor ends the call.
  for (const std::string& name : names) {
    const auto found = table.uids.find(pytorch_uid(name, 0));
    if (found == table.uids.end()) {
      return base::make_error(fmt::format(msg::kNoBoundaryTensor, name, role));
    }
    tensors.push_back(found->second);
  }
  return tensors;
}

}  // namespace

// Reads Python attributes, so the caller must hold the interpreter lock.
base::Result<GraphImporter> GraphImporter::create(fx::PyRef module, bool ignore_compile_error) {
  GraphImporter importer;
  try {
    py::object graph = py::handle(module.get()).attr("graph");
    importer.graph = fx::Graph::extract(graph);
  } catch (py::error_already_set& error) {
    // Puts the caught exception back as Python's current error, where take_python_error can pick
    // it up and turn it into a report. Without this step there would be no pending error to take.
    error.restore();
    return pyutil::take_python_error();
  }
  importer.module = std::move(module);
  importer.ignore_compile_error = ignore_compile_error;
  return importer;
}

base::Result<ImportResult> GraphImporter::import_and_cluster(ParameterCache& cache,
                                                             bool dynamic) const {
  // The table is filled before clustering and passed by reference to every create_dfg call, so the
  // clusters share its tensor indices.
  TensorTable table = NPU_TRY(populate_tensors(graph, module, cache, dynamic));
  if (!dynamic && !table.dynamic_nodes.empty()) {
    return base::make_error(std::string(msg::kDynamicNodes) +
                            base::bounded_debug_string(table.dynamic_nodes));
  }
  NameOrder placeholders;
  for (std::string& name : graph.input_names()) placeholders.insert(std::move(name));
  // Copied before the dynamic names are erased. With placeholders n, x, y and n dynamic, x is at 0
  // among those left for binding but stays at 1 here, the position a user would count in the
  // graph.
  const NameOrder graph_placeholders = placeholders;  // an input's position in the messages
  NameOrder returned;
  for (std::string& name : graph.output_names()) returned.insert(std::move(name));
  if (dynamic) {
    // A dynamic name gets no position on either side, so a cluster that still has it as a producer
    // or output node receives an empty binding.
    for (const std::string& name : table.dynamic_nodes) {
      placeholders.erase(name);
      returned.erase(name);
    }
  }

  trace_import(TraceLevel::Info, std::string(msg::kClusteringGraph));
  std::vector<ClusteredNode> clusters = NPU_TRY(cluster_graph(graph));

  ImportResult result;
  for (ClusteredNode& cluster : clusters) {
    if (cluster.kind == ClusterKind::UnAcceleratable) {
      result.unaccelerated.push_back(std::move(cluster));
      continue;
    }
    base::Result<ClusterDfg> built = create_dfg(cluster, table);
    // A refused cluster either ends the whole import or moves to the host list with its kind
    // changed to match. This is decided before any binding is pushed, so such a cluster leaves no
    // entries behind that would shift those of later clusters.
    if (built.is_error()) {
      if (!ignore_compile_error) return std::move(built).error();
      trace_import(TraceLevel::Warn,
                   std::string(msg::kCannotCompile) + built.error().message());
      cluster.kind = ClusterKind::UnAcceleratable;
      result.unaccelerated.push_back(std::move(cluster));
      continue;
    }
    // Bindings are read while `cluster` is still whole, since it is moved into the result further
    // down. They are appended per cluster, in step with append_graph.
    for (auto& position : positions_in(cluster.producers, placeholders)) {
      result.bindings.inputs.push_back(position);
    }
    for (auto& position : positions_in(cluster.output_nodes(graph), returned)) {
      result.bindings.outputs.push_back(position);
    }
    for (std::string& name : built->unreturned_input_writes) {
      const auto position =
          static_cast<std::uint64_t>(graph_placeholders.find(name) - graph_placeholders.begin());
      result.unreturned_input_writes.push_back({position, std::move(name)});
    }
    result.accelerated.push_back(std::move(cluster));
    result.dfg.append_graph(std::move(built->dfg));
  }
  // Placeholder order, each input once (a placeholder may feed several clusters).
  std::vector<UnreturnedInputWrite>& writes = result.unreturned_input_writes;
  std::stable_sort(writes.begin(), writes.end(),
                   [](const auto& a, const auto& b) { return a.position < b.position; });
  // std::unique removes only neighbouring repeats, so the sort has to come first: positions 2, 0,
  // 2 become 0, 2, 2 and then 0, 2.
  writes.erase(std::unique(writes.begin(), writes.end(),
                           [](const auto& a, const auto& b) { return a.position == b.position; }),
               writes.end());

  trace_import(TraceLevel::Info,
               std::string(msg::kNumAccelerated) + std::to_string(result.accelerated.size()));
  trace_import(TraceLevel::Info,
               std::string(msg::kNumUnaccelerated) + std::to_string(result.unaccelerated.size()));
  return result;
}

base::Result<ClusterDfg> GraphImporter::create_dfg(const ClusteredNode& cluster,
                                                   TensorTable& table) const {
  if (cluster.kind != ClusterKind::Acceleratable) {
    return base::make_error(std::string(msg::kNotAcceleratable));
  }
  if (base::trace_enabled(kTarget, TraceLevel::Debug)) {
    trace_import(TraceLevel::Debug, std::string(msg::kBuildFrom) + base::debug_string(cluster));
  }
  // Both checks look at the FX nodes of the cluster and run before any of them is imported, so a
  // refusal here adds nothing to the table.
  NPU_TRY(check_inplace_writes(graph, cluster));
  NPU_TRY(check_strided_offsets(graph, cluster));
  std::vector<ir::Operator> operators = NPU_TRY(import_cluster_operators(cluster, table));
  std::vector<ir_common::TensorIndex> inputs =
      NPU_TRY(boundary_tensors(cluster.producers, table, msg::kProducerRole));
  std::vector<ir_common::TensorIndex> outputs =
      NPU_TRY(boundary_tensors(cluster.output_nodes(graph), table, msg::kOutputRole));

  std::set<ir_common::TensorIndex> operator_tensors;
  for (const ir::Operator& op : operators) {
    for (const ir_common::TensorIndex index : op.option.inputs()) operator_tensors.insert(index);
    for (const ir_common::TensorIndex index : op.option.outputs()) operator_tensors.insert(index);
  }
  // An input only a join's left-out empty operand read is still an input.
  operator_tensors.insert(inputs.begin(), inputs.end());
  if (base::trace_enabled(kTarget, TraceLevel::Debug)) {
    trace_import(TraceLevel::Debug,
                 std::string(msg::kOperatorTensors) + base::debug_string(operator_tensors));
  }
  // The rewriting below pushes new tensors, and they go into this local map rather than the shared
  // table. An index the table does not hold is skipped here without an error.
  ir_common::TensorLikeMap tensors;
  for (const ir_common::TensorIndex index : operator_tensors) {
    if (const auto found = table.tensors.inner.map.find(index);
        found != table.tensors.inner.map.end()) {
      tensors.inner.map.emplace(index, found->second);
    }
  }
  if (base::trace_enabled(kTarget, TraceLevel::Debug)) {
    trace_import(TraceLevel::Debug,
                 fmt::format(msg::kCreatingDfg, base::debug_string(inputs),
                             base::debug_string(outputs), base::debug_string(tensors)));
  }

  // Starts empty for each cluster and gathers the writes as the loop advances, so the operators
  // must be visited in their imported order.
  AliasTable aliases;
  std::vector<ir::Operator> rewritten;
  rewritten.reserve(operators.size());
  for (ir::Operator& op : operators) {
    // One operator may come back as none (a dropped copy), one, or several. Join casts are added
    // after the in-place rewriting, once the operands have been read through their
    // representatives.
    std::vector<ir::Operator> kept =
        NPU_TRY(rewrite_inplace_operator(std::move(op), aliases, tensors));
    for (ir::Operator& one : kept) {
      for (ir::Operator& typed : cat_in_result_type(std::move(one), tensors)) {
        rewritten.push_back(std::move(typed));
      }
    }
  }
  // An output may name a tensor that was since written in place. If x was added to and the result
  // is z, an output x has to become z, or the graph would return the value from before the write.
  for (ir_common::TensorIndex& output : outputs) {
    if (const auto found = aliases.representative.find(output);
        found != aliases.representative.end()) {
      output = found->second;
    }
  }

  // Needs the inputs and the outputs as they stand now: the outputs already resolved to
  // representatives, and neither list yet moved into the graph.
  std::vector<std::string> unreturned =
      unreturned_input_writes(graph, cluster, inputs, aliases, outputs);
  // Pruning starts from the resolved outputs. Run before they were replaced, it would judge by
  // tensors that no longer carry the returned values.
  rewritten = without_unread_operators(std::move(rewritten), outputs);
  ir::Graph dfg = NPU_TRY(
      ir::Graph::create(std::move(tensors), std::move(rewritten), std::move(inputs),
                        std::move(outputs)));
  NPU_TRY(preprocess::preprocess_dfg(dfg));
  if (base::trace_enabled(kTarget, TraceLevel::Debug)) {
    const std::string text = NPU_TRY(dfg.pretty_print(true));
    trace_import(TraceLevel::Debug, std::string(msg::kToDfg) + text);
  }
  // Verification comes last, so it covers what preprocessing changed as well as what the import
  // built.
  NPU_TRY(dfg.verify());
  return ClusterDfg{std::move(dfg), std::move(unreturned)};
}

base::Result<std::vector<ir::Operator>> GraphImporter::import_cluster_operators(
    const ClusteredNode& cluster, TensorTable& table) const {
  std::vector<ir::Operator> operators;
  // Graph order, not the clustering's: the in-place rewriting reads an operand through the
  // writes imported before it, which must be the writes PyTorch made before that read.
  for (const auto& [name, node] : graph.named_nodes) {
    // Walks the whole graph and filters by membership, so the cost grows with the graph's size for
    // each cluster, in return for keeping graph order.
    if (!cluster.node_names.contains(name)) continue;
    if (node.op == fx::NodeOp::GetAttr) continue;  // its tensor holds the parameter already
    if (node.op != fx::NodeOp::CallFunction) {
      return base::make_error(std::string(msg::kOnlyCallFunction));
    }
    std::vector<ir::Operator> imported = NPU_TRY(import_node(name, table));
    for (ir::Operator& op : imported) operators.push_back(std::move(op));
  }
  return operators;
}

base::Result<std::vector<ir::Operator>> GraphImporter::import_node(const std::string& name,
                                                                   TensorTable& table) const {
  const auto found = graph.named_nodes.find(name);
  // An unknown name is reported as an error instead of being read through the end iterator.
  if (found == graph.named_nodes.end()) {
    return base::make_error(std::string(msg::kFailedToGetNode) + name);
  }
  const fx::Node& node = found->second;
  if (base::trace_enabled(kTarget, TraceLevel::Debug)) {
    trace_import(TraceLevel::Debug, std::string(msg::kProcessNode) + base::debug_string(node));
  }
  return node_to_operators(node, name, table);
}

}  // namespace npu::torch_import
