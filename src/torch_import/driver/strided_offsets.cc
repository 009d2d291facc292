#include "torch_import/driver/strided_offsets.h"

#include <fmt/format.h>

#include <string>
#include <variant>

#include "torch_import/cluster/refusal_context.h"
#include "torch_import/driver/messages.h"
#include "torch_import/driver/view_nodes.h"

namespace npu::torch_import {

namespace {
// Named within: the library's files are compiled in batches that share anonymous namespaces.
namespace strided_offsets_detail {

constexpr std::string_view kAsStrided = "aten::as_strided";

// Whether the argument is absent or None: the operator's default.
bool is_default(const fx::Argument* argument) {
  return argument == nullptr || std::holds_alternative<fx::ArgNone>(argument->value);
}

bool is_zero(const fx::Argument* argument) {
  const auto* value = argument == nullptr ? nullptr : std::get_if<fx::ArgInt>(&argument->value);
  return value != nullptr && value->value == 0;
}

// How the value of one node starts in its operand's memory.
enum class Start {
  Fresh,     // at its memory's first element
  Operands,  // where its first operand starts
  Moved,     // maybe past where its first operand starts
};

Start start_of(const fx::Graph& graph, const fx::Node& node) {
  if (is_inplace(node)) return Start::Operands;
  if (views_operand(graph, node) && !is_view_operator(node)) {
    // A piece of a split: the first starts where the operand does.
    return is_zero(node.argument(1, "")) ? Start::Operands : Start::Moved;
  }
  const std::string_view name = node.torch_op_name();
  if (name == kAsStrided) {
    const fx::Argument* offset = node.argument(3, "storage_offset");
    if (is_default(offset)) return Start::Operands;
    return is_zero(offset) ? Start::Fresh : Start::Moved;
  }
  if (name == "aten::slice.Tensor") {
    const fx::Argument* start = node.argument(2, "start");
    return is_default(start) || is_zero(start) ? Start::Operands : Start::Moved;
  }
  if (name == "aten::select.int") {
    return is_zero(node.argument(2, "index")) ? Start::Operands : Start::Moved;
  }
  if (name == "aten::split_with_sizes") return Start::Operands;  // its pieces decide
  return is_view_operator(node) ? Start::Operands : Start::Fresh;
}

// The view that may start `node`'s value past its memory's first element, following views and
// in-place writes back to the node that made the memory; null where every step keeps the start.
// Each step goes to an earlier node, so the walk ends within the graph's size.
const fx::Node* start_moved_by(const fx::Graph& graph, const fx::Node& node) {
  const fx::Node* at = &node;
  for (std::size_t step = 0; step < graph.named_nodes.size() && at != nullptr; ++step) {
    switch (start_of(graph, *at)) {
      case Start::Fresh: return nullptr;
      case Start::Moved: return at;
      case Start::Operands: at = first_node_argument(graph, *at); break;
    }
  }
  return nullptr;
}

}  // namespace strided_offsets_detail
}  // namespace

base::Status check_strided_offsets(const fx::Graph& graph, const ClusteredNode& cluster) {
  using namespace strided_offsets_detail;
  for (const auto& [name, node] : graph.named_nodes) {
    if (node.torch_op_name() != kAsStrided || node.users.empty() ||
        !cluster.node_names.contains(name)) {
      continue;
    }
    const fx::Argument* offset = node.argument(3, "storage_offset");
    const auto* given = offset == nullptr ? nullptr : std::get_if<fx::ArgInt>(&offset->value);
    const fx::Node* operand = first_node_argument(graph, node);
    if (given == nullptr || operand == nullptr) continue;
    if (const fx::Node* moved = start_moved_by(graph, *operand)) {
      return base::make_error(fmt::format(import_messages::kAsStridedOffsetOnView, name,
                                          kAsStrided, given->value, operand->name,
                                          node_with_operator(*moved)));
    }
  }
  return {};
}

}  // namespace npu::torch_import
