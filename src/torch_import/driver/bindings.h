#pragma once
// The bindings of a merged DFG to its FX graph: for each DFG input the position of its node
// among the FX placeholders, for each DFG output the position of its node among the names the
// FX output node returns. Reordering by them puts the DFG's lists in the FX graph's order.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::torch_import {

struct ImportBindings {
  // Entry i belongs to entry i of the DFG's inputs / outputs; nothing for a node that is not
  // a placeholder / not returned.
  std::vector<std::optional<std::uint64_t>> inputs;
  std::vector<std::optional<std::uint64_t>> outputs;

  bool operator==(const ImportBindings&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ImportBindings>("ImportBindings", field("inputs", &ImportBindings::inputs),
                                  field("outputs", &ImportBindings::outputs));
  }
};

// Checks both lists (as many bindings as tensors, each present and below that count, all
// distinct), then moves the tensor bound to k to position k in the inputs and in the outputs.
// On an error the graph is unchanged.
base::Status reorder_by_bindings(ir::Graph& graph, const ImportBindings& bindings);

}  // namespace npu::torch_import
