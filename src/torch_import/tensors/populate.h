#pragma once
// Tensor population: before any node is imported, every output of every FX node gets a DFG
// tensor without data, parameters and buffers get their data from the module, and getitem nodes
// become aliases of the output they select.

#include "base/result.h"
#include "fx/graph.h"
#include "fx/py_ref.h"
#include "torch_import/tensors/parameter_cache.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

// The table of `graph`, whose get_attr nodes name attributes of `module`. A static import needs
// tensor metadata on every node but the output and builds StridedShapes; a dynamic one accepts
// nodes that carry only "val" (listed in dynamic_nodes) and builds DynamicStridedShapes. The
// first error ends the population.
base::Result<TensorTable> populate_tensors(const fx::Graph& graph, const fx::PyRef& module,
                                           ParameterCache& cache, bool dynamic);

}  // namespace npu::torch_import
