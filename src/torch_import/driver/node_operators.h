#pragma once
// The operators one FX node of an accelerable cluster becomes: a torch-operator target through
// the aten importers (one Aten operator named after the node), a getitem none (its tensor is an
// alias the tensor population made), any other target is refused with "Not importable, " and
// the node's name. The custom-operator importers are not part of this step yet.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "fx/graph.h"
#include "ir/graph/graph.h"  // an Operator is complete only with the nested graph type
#include "ir/ops/operator.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

base::Result<std::vector<ir::Operator>> node_operators(const fx::Node& node,
                                                       std::string_view name,
                                                       TensorTable& table);

}  // namespace npu::torch_import
