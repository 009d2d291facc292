#include "torch_import/cluster/refusal_context.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "torch_import/cluster/messages.h"

namespace npu::torch_import {

namespace {

struct TargetName {
  std::string operator()(const fx::TargetStr& t) const { return t.name; }
  std::string operator()(const fx::TargetTorchOp& t) const { return t.name; }
  std::string operator()(const fx::TargetBuiltinFn& t) const { return t.name; }
  std::string operator()(const fx::TargetCallable&) const {
    return std::string(messages::kPythonCallable);
  }
  std::string operator()(const fx::TargetCustomFn& t) const { return t.fn.name; }
};

bool computes_on_host(const fx::Node& node) {
  if (node.op == fx::NodeOp::Placeholder || node.op == fx::NodeOp::GetAttr ||
      node.op == fx::NodeOp::Output) {
    return false;
  }
  const auto* builtin = std::get_if<fx::TargetBuiltinFn>(&node.target.value);
  return builtin == nullptr || builtin->name != "getitem";
}

// FX returns a dict as its own subclass (immutable_dict): the user wrote a dict.
std::string value_type_name(PyObject* object) {
  if (object == nullptr) return std::string(messages::kUnknownValue);
  if (PyDict_Check(object)) return "dict";
  return Py_TYPE(object)->tp_name;
}

}  // namespace

std::string node_with_operator(const fx::Node& node) {
  return fmt::format(messages::kNodeWithOperator, node.name,
                     std::visit(TargetName{}, node.target.value));
}

std::string named_nodes(const fx::Graph& graph, std::span<const std::string> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamedNodes; ++i) {
    if (i > 0) text += ", ";
    const auto found = graph.named_nodes.find(names[i]);
    text += found == graph.named_nodes.end() ? names[i] : node_with_operator(found->second);
  }
  if (names.size() > kNamedNodes) {
    text += fmt::format(messages::kMoreNodes, names.size() - kNamedNodes);
  }
  return text;
}

std::optional<std::string> host_side_context(const fx::Graph& graph,
                                             std::span<const ClusteredNode> unaccelerated) {
  std::vector<std::string> names;
  for (const ClusteredNode& cluster : unaccelerated) {
    for (const std::string& name : cluster.node_names) {
      const auto found = graph.named_nodes.find(name);
      if (found != graph.named_nodes.end() && computes_on_host(found->second)) {
        names.push_back(name);
      }
    }
  }
  if (names.empty()) return std::nullopt;
  return fmt::format(fmt::runtime(names.size() == 1 ? messages::kOneHostNode
                                                    : messages::kHostNodes),
                     names.size(), named_nodes(graph, names));
}

std::optional<std::string> returned_value_context(const fx::Graph& graph) {
  for (const auto& [name, node] : graph.named_nodes) {
    if (node.op != fx::NodeOp::Output) continue;
    for (const fx::Argument& argument : node.args) {
      const auto* value = std::get_if<fx::ArgValue>(&argument.value);
      if (value == nullptr) continue;
      return fmt::format(messages::kReturnedValue, value_type_name(value->object.get()));
    }
  }
  return std::nullopt;
}

base::ErrorReport with_context(const base::ErrorReport& refusal,
                               std::span<const std::optional<std::string>> lines) {
  std::string text;
  for (const std::optional<std::string>& line : lines) {
    if (!line) continue;
    if (!text.empty()) text += '\n';
    text += *line;
  }
  if (text.empty()) return refusal;
  return base::ErrorReport(std::move(text), refusal.location()).context(refusal.message());
}

}  // namespace npu::torch_import
