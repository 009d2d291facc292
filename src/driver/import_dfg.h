#pragma once
// Step 10 of compile: the graph module imported into one DFG (parameters shared with the
// module, nothing copied), its clusters checked, its inputs and outputs put in FX order, and a
// warning for each input written in place that no output carries (input_write_warnings.h).

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::driver {

// `training_module` names the traced model's module in training mode, if any (training_mode.h),
// for the refusals of the cluster check and the bindings.
base::Result<ir::Graph> import_dfg(
    const pybind11::handle& graph_module, bool ignore_compile_error,
    const std::optional<std::string>& training_module = std::nullopt);

}  // namespace npu::driver
