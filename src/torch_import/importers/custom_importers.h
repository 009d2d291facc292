#pragma once
// The importers of a model's custom operators: the model-compression operators (emulation casts,
// the fixed-point and 8-bit float conversions) become ModelCompression operators, the
// model-rewriter operators (sparse selections, the 32-bit index gather) ModelRewriter operators.
// Each gives exactly one operator named after the node, or an error report; a target that is not
// a torch operator stops the call. A node without its data operand, or with fewer positional
// arguments than its operator reads, is refused with a report naming the node.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "fx/graph.h"
#include "ir/ops/operator.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

base::Result<std::vector<ir::Operator>> import_model_compression(const fx::Node& node,
                                                                 std::string_view name,
                                                                 TensorTable& table);

base::Result<std::vector<ir::Operator>> import_model_rewriter(const fx::Node& node,
                                                              std::string_view name,
                                                              TensorTable& table);

// The two sparse-select names, which give the same operator.
base::Result<std::vector<ir::Operator>> import_sparse_select(const fx::Node& node,
                                                             std::string_view name,
                                                             TensorTable& table);

}  // namespace npu::torch_import
