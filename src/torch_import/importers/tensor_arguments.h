#pragma once
// Arguments that stand for tensors, turned into the tensors of the import's table: a node
// reference gives the tensor of that node's output 0, a plain number a new scalar constant
// tensor. Also the lookup of a node's own output tensors.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "fx/argument.h"
#include "ir_common/types/tensor_index.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

// The tensor of output `index` of the node `node`, or "failed to get tensor (<key>)".
base::Result<ir_common::TensorIndex> get_tensor(const TensorTable& table, std::string_view node,
                                                std::uint64_t index);

// Outputs 0 .. count-1 of the node, in order; the first missing one is the error.
base::Result<std::vector<ir_common::TensorIndex>> collect_outputs(const TensorTable& table,
                                                                  std::string_view node,
                                                                  std::size_t count);
// Outputs 0, 1, ... up to the first that is not registered; possibly none.
std::vector<ir_common::TensorIndex> collect_all_outputs(const TensorTable& table,
                                                        std::string_view node);

// Null `argument`, None and Value give absent. Node: its output 0. Int / Float: a new
// WrappedScalarShape tensor of RawInt64 / Float64 holding the value's 8 little-endian bytes,
// pushed to the table (it stays there whatever the importer does next; it gets no uid). Any
// other kind fails with "Failed to transform torch_gm_rs::Argument <argument> to TensorIndex!".
base::Result<std::optional<ir_common::TensorIndex>> arg_to_tensor(const fx::Argument* argument,
                                                                  TensorTable& table);
// Null and None give absent; NodeList the output 0 of each node in order.
base::Result<std::optional<std::vector<ir_common::TensorIndex>>> arg_to_tensor_list(
    const fx::Argument* argument, const TensorTable& table);
// As arg_to_tensor_list; an OptionalNodeList's none entries stay empty.
base::Result<std::optional<std::vector<std::optional<ir_common::TensorIndex>>>>
arg_to_optional_tensor_list(const fx::Argument* argument, const TensorTable& table);

}  // namespace npu::torch_import
