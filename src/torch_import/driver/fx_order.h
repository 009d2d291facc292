#pragma once
// The last step of the import: the merged DFG's inputs and outputs put in the FX graph's order
// through the bindings. A refusal keeps its own text and gets as its cause what kept the DFG
// from binding, so the user sees what to change: the DFG inputs that no placeholder gives and
// the DFG outputs the model does not return (node and operator), a model output that is not a
// tensor or a tuple or list of tensors (a dict), and the nodes left on the host side. Needs the
// interpreter lock.

#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/driver/graph_importer.h"

namespace npu::torch_import {

// `training_line` says what training mode computes on the host side, if anything (as for
// check_clusters).
base::Status reorder_to_fx_order(const fx::Graph& graph, ImportResult& result,
                                 const std::optional<std::string>& training_line = std::nullopt);

}  // namespace npu::torch_import
