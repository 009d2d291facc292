#pragma once
// Step 10 of compile: the graph module imported into one DFG (parameters shared with the
// module, nothing copied), its clusters checked, its inputs and outputs put in FX order.

#include <pybind11/pybind11.h>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::driver {

base::Result<ir::Graph> import_dfg(const pybind11::handle& graph_module,
                                   bool ignore_compile_error);

}  // namespace npu::driver
