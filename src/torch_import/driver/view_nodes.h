#pragma once
// What the FX graph says of a node's memory: which accepted operators give a view of their first
// operand, which write it in place, and the node a value's memory comes from. The checks of
// in-place writes and of as_strided's storage offsets read the graph through these.

#include <string_view>

#include "fx/graph.h"

namespace npu::torch_import {

// One of the accepted operators whose result is a view of their first operand.
bool is_view_operator(const fx::Node& node);

// "aten::add_.Tensor", "aten::copy_": an operator that writes its first operand in place.
bool is_inplace(const fx::Node& node);

// The node the first positional argument names; null when it names none.
const fx::Node* first_node_argument(const fx::Graph& graph, const fx::Node& node);

// A view, or a piece of a split view: the node's value is its first operand's memory.
bool views_operand(const fx::Graph& graph, const fx::Node& node);

}  // namespace npu::torch_import
