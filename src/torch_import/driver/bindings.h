#pragma once
// The bindings of a merged DFG to its FX graph: for each DFG input the position of its node
// among the FX placeholders, for each DFG output the position of its node among the names the
// FX output node returns. Reordering by them puts the DFG's lists in the FX graph's order.
// Not every name has a tensor: an unused placeholder is no input, and a returned placeholder
// is no output (the caller has that value already), so the positions may leave gaps.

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

// Checks both lists (as many bindings as tensors, each present, all distinct), then orders the
// inputs and the outputs by their bindings. On an error the graph is unchanged.
base::Status reorder_by_bindings(ir::Graph& graph, const ImportBindings& bindings);

}  // namespace npu::torch_import
