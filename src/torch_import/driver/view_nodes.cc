/*
 * Answers questions about memory sharing from operator names and first arguments alone.
 * views_operand builds on the other helpers to cover the pieces that getitem takes from a view
 * operator's result.
 */
#include "torch_import/driver/view_nodes.h"

#include <array>
#include <variant>

namespace npu::torch_import {

namespace {

// The accepted operators whose result is a view of their first operand.
constexpr std::array<std::string_view, 11> kViewTargets = {
    "aten::alias",       "aten::as_strided",       "aten::expand",      "aten::permute",
    "aten::select.int",  "aten::slice.Tensor",     "aten::split_with_sizes",
    "aten::squeeze.dim", "aten::squeeze.dims",     "aten::unsqueeze",   "aten::view"};

}  // namespace

bool is_view_operator(const fx::Node& node) {
  const std::string_view name = node.torch_op_name();
  // The match is exact, overload included: "aten::slice.Tensor" is a view, a bare "aten::slice" is
  // not.
  for (const std::string_view view : kViewTargets) {
    if (name == view) return true;
  }
  return false;
}

// PyTorch names an in-place operator with a trailing underscore before the overload.
bool is_inplace(const fx::Node& node) {
  const std::string_view name = node.torch_op_name();
  // "aten::add_.Tensor" is cut to "aten::add_"; without a dot, find gives npos and the whole name
  // stays.
  const std::string_view packet = name.substr(0, name.find('.'));
  // The size test also keeps back() from being called on an empty name.
  return packet.size() > 1 && packet.back() == '_';
}

const fx::Node* first_node_argument(const fx::Graph& graph, const fx::Node& node) {
  if (node.args.empty()) return nullptr;
  const auto* arg = std::get_if<fx::ArgNode>(&node.args.front().value);
  if (arg == nullptr) return nullptr;
  const auto found = graph.named_nodes.find(arg->name);
  // The pointer refers into the graph's own map, so it must not outlive the graph.
  return found == graph.named_nodes.end() ? nullptr : &found->second;
}

bool views_operand(const fx::Graph& graph, const fx::Node& node) {
  if (is_view_operator(node)) return true;
  const auto* fn = std::get_if<fx::TargetBuiltinFn>(&node.target.value);
  if (fn == nullptr || fn->name != "getitem") return false;
  const fx::Node* parent = first_node_argument(graph, node);
  // Looks one step up only: a getitem on another getitem is no view.
  return parent != nullptr && is_view_operator(*parent);
}

}  // namespace npu::torch_import
