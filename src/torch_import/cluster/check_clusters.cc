// The cluster check, in the order the driver reports its rules.

#include "torch_import/cluster/check_clusters.h"

#include <fmt/format.h>

#include "base/debug.h"
#include "torch_import/cluster/refusal_context.h"
#include "torch_import/cluster/messages.h"

namespace npu::torch_import {

namespace {

// The default argument is evaluated where the call stands, so the location passed on is that of
// the failing rule, not of this helper.
base::ErrorReport error(std::string_view message,
                       std::source_location location = std::source_location::current()) {
  return base::make_error(std::string(message), location);
}

base::Status check_cluster_rules(const fx::Graph& graph, std::size_t accelerated,
                                 std::span<const ClusteredNode> unaccelerated) {
  // This has to come first, since the two host clusters are indexed below. A graph whose nodes are
  // all host-side, for instance, arrives as 0 accelerated and 1 unaccelerated and stops here.
  if (accelerated != 1 || unaccelerated.size() != 2) {
    return base::make_error(
        fmt::format(fmt::runtime(messages::kClusterCount), accelerated, unaccelerated.size()));
  }
  // Formation order gives the roles: the first host cluster must depend on no other cluster, the
  // second must feed none.
  const ClusteredNode& inputs = unaccelerated[0];
  const ClusteredNode& outputs = unaccelerated[1];
  if (!inputs.producers.empty()) return error(messages::kFirstHasProducers);
  if (!outputs.consumers.empty()) return error(messages::kSecondHasConsumers);

  bool output_seen = false;
  for (const auto& [name, node] : graph.named_nodes) {
    if (node.op == fx::NodeOp::Placeholder) {
      if (!std::holds_alternative<fx::TargetStr>(node.target.value)) {
        return base::make_error(fmt::format(fmt::runtime(messages::kPlaceholderTarget),
                                            base::debug_string(name),
                                            base::debug_string(node.target)));
      }
      // A placeholder in the second host cluster is refused here, even though the cluster counts
      // were right.
      if (!inputs.node_names.contains(name)) {
        return base::make_error(
            fmt::format(fmt::runtime(messages::kPlaceholderOutside), base::debug_string(name)));
      }
    } else if (node.op == fx::NodeOp::Output) {
      // A second output node fails before its own cluster is looked at, so this message wins over
      // the one for a misplaced output.
      if (output_seen) return error(messages::kMultipleOutputs);
      output_seen = true;
      if (!outputs.node_names.contains(name)) {
        return base::make_error(
            fmt::format(fmt::runtime(messages::kOutputOutside), base::debug_string(name)));
      }
    }
  }
  if (!output_seen) return error(messages::kNoOutput);
  return {};
}

}  // namespace

base::Status check_clusters(const fx::Graph& graph, std::size_t accelerated,
                            std::span<const ClusteredNode> unaccelerated,
                            const std::optional<std::string>& training_line) {
  // The rules run without any context. The graph is searched for explanations only once one of
  // them has failed, so a passing import does not pay for that.
  base::Status checked = check_cluster_rules(graph, accelerated, unaccelerated);
  if (checked.is_error()) {
    // An empty optional means that there is nothing to say on that point. The line on a model that
    // computes nothing is asked for only when no cluster was accelerated.
    const std::optional<std::string> lines[] = {
        returned_value_context(graph),
        accelerated == 0 ? nothing_computed_context(graph) : std::nullopt,
        training_line,
        host_side_context(graph, unaccelerated)};
    return with_context(checked.error(), lines);
  }
  return {};
}

}  // namespace npu::torch_import
