/*
 * Checks both binding lists against the graph's inputs and outputs, then sorts each tensor list by
 * its bindings. The bindings serve only as sort keys, so gaps between them do not matter, while an
 * absent or repeated one would leave the order undecided and is refused before any sorting.
 */
#include "torch_import/driver/bindings.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include "torch_import/driver/messages.h"

namespace npu::torch_import {

namespace {

namespace msg = import_messages;

base::Status check_binding_list(std::size_t tensors,
                                const std::vector<std::optional<std::uint64_t>>& bindings) {
  if (bindings.size() != tensors) {
    return base::make_error(fmt::format(msg::kBindingCount, tensors, bindings.size()));
  }
  std::set<std::uint64_t> seen;
  for (const std::optional<std::uint64_t>& binding : bindings) {
    if (!binding) {
      return base::make_error(fmt::format(msg::kBindingRange, tensors));
    }
    seen.insert(*binding);
  }
  // The set drops repeats: bindings 2, 0, 2 leave two entries against three and are refused.
  if (seen.size() != bindings.size()) return base::make_error(std::string(msg::kBindingUnique));
  return {};
}

// The list in the order of its bindings, which were checked to be present and distinct.
std::vector<ir_common::TensorIndex> reordered_list(
    const std::vector<ir_common::TensorIndex>& tensors,
    const std::vector<std::optional<std::uint64_t>>& bindings) {
  // Holds indices into `tensors`, sorted by binding: bindings 5, 0, 3 give the order 1, 2, 0, so
  // the second tensor comes first.
  std::vector<std::size_t> order(tensors.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return *bindings[a] < *bindings[b]; });
  std::vector<ir_common::TensorIndex> placed;
  placed.reserve(tensors.size());
  for (const std::size_t i : order) placed.push_back(tensors[i]);
  return placed;
}

}  // namespace

base::Status reorder_by_bindings(ir::Graph& graph, const ImportBindings& bindings) {
  NPU_TRY(check_binding_list(graph.inputs.size(), bindings.inputs));
  NPU_TRY(check_binding_list(graph.outputs.size(), bindings.outputs));
  // Neither list is assigned until both have passed, so a bad output list cannot leave the inputs
  // already reordered.
  graph.inputs = reordered_list(graph.inputs, bindings.inputs);
  graph.outputs = reordered_list(graph.outputs, bindings.outputs);
  return {};
}

}  // namespace npu::torch_import
