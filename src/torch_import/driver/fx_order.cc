#include "torch_import/driver/fx_order.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "torch_import/cluster/refusal_context.h"
#include "torch_import/driver/messages.h"

namespace npu::torch_import {

namespace {

namespace msg = import_messages;

// The entries of `names` whose binding is absent.
std::vector<std::string> unbound(const std::vector<std::string>& names,
                                 const std::vector<std::optional<std::uint64_t>>& bindings) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < names.size() && i < bindings.size(); ++i) {
    if (!bindings[i]) found.push_back(names[i]);
  }
  return found;
}

// "<what>: a (aten::x), ..." for the unbound names; nothing when every name is bound.
std::optional<std::string> unbound_line(const fx::Graph& graph, std::string_view what,
                                        const std::vector<std::string>& names,
                                        const std::vector<std::optional<std::uint64_t>>& bindings) {
  const std::vector<std::string> missing = unbound(names, bindings);
  if (missing.empty()) return std::nullopt;
  return fmt::format(fmt::runtime(what), named_nodes(graph, missing));
}

}  // namespace

base::Status reorder_to_fx_order(const fx::Graph& graph, ImportResult& result,
                                 const std::optional<std::string>& training_line) {
  base::Status reordered = reorder_by_bindings(result.dfg, result.bindings);
  if (!reordered.is_error()) return {};
  // The names behind the bindings, in their order: per accelerated cluster its producers, then
  // its output nodes (as import_and_cluster bound them).
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  for (const ClusteredNode& cluster : result.accelerated) {
    inputs.insert(inputs.end(), cluster.producers.begin(), cluster.producers.end());
    const NameSet returned = cluster.output_nodes(graph);
    outputs.insert(outputs.end(), returned.begin(), returned.end());
  }
  const std::optional<std::string> lines[] = {
      training_line,
      unbound_line(graph, msg::kUnboundInputs, inputs, result.bindings.inputs),
      unbound_line(graph, msg::kUnboundOutputs, outputs, result.bindings.outputs),
      returned_value_context(graph),
      host_side_context(graph, result.unaccelerated),
  };
  return with_context(reordered.error(), lines);
}

}  // namespace npu::torch_import
