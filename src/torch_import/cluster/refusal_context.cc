/*
 * Builds the explanatory lines that are attached to a refused import. Each context function
 * inspects the graph, or the clusters left to the host, and returns either one finished line or
 * nothing when its cause does not apply; with_context then joins the lines that are present
 * beneath the refusal. The two functions that report host nodes share one filter, host_nodes, and
 * one formatter, named_nodes, so they list nodes alike. Nothing here changes the graph or the
 * clusters.
 */
#include "torch_import/cluster/refusal_context.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <set>

#include "base/bounded_text.h"
#include "torch_import/cluster/messages.h"

namespace npu::torch_import {

namespace {

// Visitor over the target variant. std::visit needs an overload for every alternative, so a new
// target type fails to compile until it is given a name here.
struct TargetName {
  std::string operator()(const fx::TargetStr& t) const { return t.name; }
  std::string operator()(const fx::TargetTorchOp& t) const { return t.name; }
  std::string operator()(const fx::TargetBuiltinFn& t) const { return t.name; }
  std::string operator()(const fx::TargetCallable&) const {
    return std::string(messages::kPythonCallable);
  }
  std::string operator()(const fx::TargetCustomFn& t) const { return t.fn.name; }
};

bool computes_something(const fx::Node& node) {
  if (node.op == fx::NodeOp::Placeholder || node.op == fx::NodeOp::GetAttr ||
      node.op == fx::NodeOp::Output) {
    return false;
  }
  // Only the built-in function getitem is exempt; an aten operator or a method gives a null
  // `builtin` and counts as computing.
  const auto* builtin = std::get_if<fx::TargetBuiltinFn>(&node.target.value);
  return builtin == nullptr || builtin->name != "getitem";
}

bool is_true(const fx::Argument* argument) {
  // An argument that is absent, or is not a boolean literal, counts as false.
  const auto* flag = argument == nullptr ? nullptr : std::get_if<fx::ArgBool>(&argument->value);
  return flag != nullptr && flag->value;
}

bool is_node(const fx::Argument* argument) {
  return argument != nullptr && std::holds_alternative<fx::ArgNode>(argument->value);
}

// Batch norm over the batch's statistics while it keeps running ones (without them evaluation
// computes the same), and dropout's random mask.
bool computes_only_in_training(const fx::Node& node) {
  const auto* op = std::get_if<fx::TargetTorchOp>(&node.target.value);
  if (op == nullptr) return false;
  if (op->name == "aten::native_batch_norm") {
    // The arguments are looked up by position and by keyword name. A running_mean passed as None
    // is no node reference, so batch norm without running statistics is not reported.
    return is_true(node.argument(5, "training")) &&
           is_node(node.argument(3, "running_mean"));
  }
  if (op->name == "aten::native_dropout") return is_true(node.argument(2, "train"));
  // The prefix takes in every bernoulli overload, and no training flag is consulted for them.
  return op->name.starts_with("aten::bernoulli");
}

// The computing members of the host clusters that pass `keep`, in cluster order.
template <class Keep>
std::vector<std::string> host_nodes(const fx::Graph& graph,
                                    std::span<const ClusteredNode> unaccelerated, Keep keep) {
  std::vector<std::string> names;
  for (const ClusteredNode& cluster : unaccelerated) {
    for (const std::string& name : cluster.node_names) {
      const auto found = graph.named_nodes.find(name);
      // A name the graph does not hold is skipped, unlike in node_named, which stops the call:
      // this code only words an error already found.
      if (found != graph.named_nodes.end() && computes_something(found->second) &&
          keep(found->second)) {
        names.push_back(name);
      }
    }
  }
  return names;
}

// FX returns a dict as its own subclass (immutable_dict): the user wrote a dict.
std::string value_type_name(PyObject* object) {
  if (object == nullptr) return std::string(messages::kUnknownValue);
  // PyDict_Check accepts subclasses too, so it has to come before the tp_name fallback, which
  // would print the subclass's name.
  if (PyDict_Check(object)) return "dict";
  return Py_TYPE(object)->tp_name;
}

}  // namespace

std::string node_with_operator(const fx::Node& node) {
  return fmt::format(messages::kNodeWithOperator, base::bounded_text(node.name),
                     base::bounded_text(std::visit(TargetName{}, node.target.value)));
}

std::string named_nodes(const fx::Graph& graph, std::span<const std::string> names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamedNodes; ++i) {
    if (i > 0) text += ", ";
    const auto found = graph.named_nodes.find(names[i]);
    text += found == graph.named_nodes.end() ? names[i] : node_with_operator(found->second);
  }
  // With 7 names the loop prints the first 5 and this adds " and 2 more"; with exactly 5 nothing
  // is added.
  if (names.size() > kNamedNodes) {
    text += fmt::format(messages::kMoreNodes, names.size() - kNamedNodes);
  }
  return text;
}

std::optional<std::string> host_side_context(const fx::Graph& graph,
                                             std::span<const ClusteredNode> unaccelerated) {
  const std::vector<std::string> names =
      host_nodes(graph, unaccelerated, [](const fx::Node&) { return true; });
  if (names.empty()) return std::nullopt;
  // The format is picked at run time, hence fmt::runtime; both texts must keep taking the count
  // first and the names second.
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

std::optional<std::string> nothing_computed_context(const fx::Graph& graph) {
  // Graph order is a topological order: a node's inputs come before it.
  std::set<std::string> reads_inputs;
  for (const auto& [name, node] : graph.named_nodes) {
    if (node.op == fx::NodeOp::Output) continue;
    bool reads = node.op == fx::NodeOp::Placeholder;
    for (const std::string& input : node.input_nodes()) {
      reads = reads || reads_inputs.contains(input);
    }
    // A node fed only by constants is not recorded, so its readers do not count as reading an
    // input through it. For placeholder, getitem, output, the first two are recorded, neither
    // computes, and the message is returned.
    if (!reads) continue;
    if (computes_something(node)) return std::nullopt;
    reads_inputs.insert(name);
  }
  return std::string(messages::kNothingComputed);
}

std::optional<std::string> training_mode_context(
    const fx::Graph& graph, std::span<const ClusteredNode> unaccelerated,
    const std::optional<std::string>& training_module) {
  if (!training_module) return std::nullopt;
  const std::vector<std::string> names =
      host_nodes(graph, unaccelerated, computes_only_in_training);
  if (names.empty()) return std::nullopt;
  if (training_module->empty()) {
    return fmt::format(messages::kModelInTraining, named_nodes(graph, names));
  }
  return fmt::format(messages::kSubmoduleInTraining, base::bounded_text(*training_module),
                     named_nodes(graph, names));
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
  // The joined lines form the inner report, at the refusal's location, and the refusal's message
  // is wrapped around them. Absent lines leave no blank: A, nothing, B gives "A\nB".
  return base::ErrorReport(std::move(text), refusal.location()).context(refusal.message());
}

}  // namespace npu::torch_import
