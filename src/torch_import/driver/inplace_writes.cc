#include "torch_import/driver/inplace_writes.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "torch_import/driver/messages.h"

namespace npu::torch_import {

namespace {

// The accepted operators whose result is a view of their first operand.
constexpr std::array<std::string_view, 11> kViewTargets = {
    "aten::alias",       "aten::as_strided",       "aten::expand",      "aten::permute",
    "aten::select.int",  "aten::slice.Tensor",     "aten::split_with_sizes",
    "aten::squeeze.dim", "aten::squeeze.dims",     "aten::unsqueeze",   "aten::view"};

std::string_view torch_op_name(const fx::Node& node) {
  const auto* op = std::get_if<fx::TargetTorchOp>(&node.target.value);
  return op == nullptr ? std::string_view() : std::string_view(op->name);
}

bool is_view_operator(const fx::Node& node) {
  const std::string_view name = torch_op_name(node);
  for (const std::string_view view : kViewTargets) {
    if (name == view) return true;
  }
  return false;
}

// "aten::add_.Tensor", "aten::copy_": PyTorch names an in-place operator with a trailing
// underscore before the overload.
bool is_inplace(const fx::Node& node) {
  const std::string_view name = torch_op_name(node);
  const std::string_view packet = name.substr(0, name.find('.'));
  return packet.size() > 1 && packet.back() == '_';
}

const fx::Node* first_node_argument(const fx::Graph& graph, const fx::Node& node) {
  if (node.args.empty()) return nullptr;
  const auto* arg = std::get_if<fx::ArgNode>(&node.args.front().value);
  if (arg == nullptr) return nullptr;
  const auto found = graph.named_nodes.find(arg->name);
  return found == graph.named_nodes.end() ? nullptr : &found->second;
}

// A view, or a piece of a split view: the node's value is its first operand's memory.
bool views_operand(const fx::Graph& graph, const fx::Node& node) {
  if (is_view_operator(node)) return true;
  const auto* fn = std::get_if<fx::TargetBuiltinFn>(&node.target.value);
  if (fn == nullptr || fn->name != "getitem") return false;
  const fx::Node* parent = first_node_argument(graph, node);
  return parent != nullptr && is_view_operator(*parent);
}

struct Memory {
  const fx::Node* maker = nullptr;  // the node that made the memory
  bool through_view = false;        // the way to it passes a view
};

// Follows views and in-place writes from `node` to the node whose memory its value is. Each
// step goes to an earlier node, so the walk ends within the graph's size.
Memory memory_of(const fx::Graph& graph, const fx::Node& node) {
  Memory memory{&node, false};
  for (std::size_t step = 0; step < graph.named_nodes.size(); ++step) {
    const bool view = views_operand(graph, *memory.maker);
    if (!view && !is_inplace(*memory.maker)) break;
    const fx::Node* operand = first_node_argument(graph, *memory.maker);
    if (operand == nullptr) break;
    memory.through_view = memory.through_view || view;
    memory.maker = operand;
  }
  return memory;
}

}  // namespace

base::Status check_inplace_writes(const fx::Graph& graph, const ClusteredNode& cluster) {
  // The first view made so far of each memory.
  std::unordered_map<const fx::Node*, const fx::Node*> first_view;
  for (const auto& [name, node] : graph.named_nodes) {
    if (views_operand(graph, node)) {
      first_view.emplace(memory_of(graph, node).maker, &node);
      continue;
    }
    if (!is_inplace(node) || !cluster.node_names.contains(name)) continue;
    const fx::Node* operand = first_node_argument(graph, node);
    if (operand == nullptr) continue;
    const Memory memory = memory_of(graph, *operand);
    const auto view = first_view.find(memory.maker);
    if (memory.through_view || view != first_view.end()) {
      const std::string& shared = memory.through_view ? operand->name : view->second->name;
      return base::make_error(
          fmt::format(import_messages::kWriteThroughView, name, operand->name, shared));
    }
  }
  return {};
}

}  // namespace npu::torch_import
