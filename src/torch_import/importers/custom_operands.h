#pragma once
// What the custom-operator importers read alike: the torch-operator target, the single output,
// the data operand `self` and the count of positional arguments.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/result.h"
#include "fx/graph.h"
#include "ir_common/types/tensor_index.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

// The target's operator name; any other target stops the call.
const std::string& custom_target_name(const fx::Node& node);

// Output 0 of the node.
base::Result<ir_common::TensorIndex> custom_output(const TensorTable& table, std::string_view name);

// The first positional argument, else the keyword "self", as a tensor; no tensor is the report
// "can't find data input from node: " and the node.
base::Result<ir_common::TensorIndex> custom_data_operand(const fx::Node& node, TensorTable& table);

// At least `count` positional arguments, else a report naming the node.
base::Status require_positional(const fx::Node& node, std::size_t count);

// "<text><node's name> (<operator>)".
base::ErrorReport node_error(std::string_view text, const fx::Node& node);

}  // namespace npu::torch_import
