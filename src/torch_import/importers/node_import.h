#pragma once
// The node import: the operators one FX node of an accelerable cluster becomes. A torch-operator
// target is offered to the aten importers, then to the model-compression importer, then to the
// model-rewriter importer; the first that accepts it gives the operators. A getitem node gives
// none (its tensor is an alias made by the tensor population).

#include <string_view>
#include <vector>

#include "base/result.h"
#include "fx/graph.h"
#include "ir/ops/operator.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

// When every importer refuses the node: "Not importable, <name>", then each importer's message
// after "\naten_err: ", "\nmodel_compression_err: " and "\nmodel_rewriter_err: ", then " \n".
// Another target: "Not importable, <name>".
base::Result<std::vector<ir::Operator>> node_to_operators(const fx::Node& node,
                                                          std::string_view name,
                                                          TensorTable& table);

}  // namespace npu::torch_import
