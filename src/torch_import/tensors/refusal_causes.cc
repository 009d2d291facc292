/*
 * Composes the explanatory text placed beneath a refusal, from the graph and the Python metadata
 * kept on the node. For missing metadata it repeats the read and reports the exception that comes
 * out; for a refused dtype it combines what the node is with its dtype and sizes. Nothing is
 * cached, so each call does the work anew.
 */
#include "torch_import/tensors/refusal_causes.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "base/bounded_text.h"
#include "base/debug.h"
#include "pyutil/interrupts.h"
#include "torch_import/tensors/messages.h"

namespace npu::torch_import {

namespace {

namespace py = pybind11;
namespace msg = population_messages;

// How many causes of an exception a message follows.
constexpr int kMaxCauses = 8;

// The exception's text, then its causes' (`__cause__`), joined by ": ".
std::string exception_chain(const py::error_already_set& error) {
  std::string text = py::str(error.value());
  py::object cause = error.value().attr("__cause__");
  // The cap also ends a chain that loops back on itself; without it the loop would never finish.
  for (int i = 0; i < kMaxCauses && !cause.is_none(); ++i) {
    text += ": " + std::string(py::str(cause));
    cause = cause.attr("__cause__");
  }
  return base::bounded_text(text);
}

// Why the reader left the node without metadata, by reading it again; nothing when it reads.
std::optional<std::string> unreadable_metadata(const fx::PyRef& meta) {
  py::gil_scoped_acquire gil;
  try {
    (void)fx::read_tensor_meta_value(py::handle(reinterpret_cast<PyObject*>(meta.get())));
  } catch (const py::error_already_set& error) {
    // Exceptions that are not ordinary are passed on, so they are not swallowed into a text.
    if (!pyutil::is_ordinary(error)) throw;
    return exception_chain(error);
  }
  return std::nullopt;
}

std::string position_among_inputs(const fx::Graph& graph, const fx::Node& node) {
  const std::vector<std::string> inputs = graph.input_names();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i] == node.name) return fmt::format(msg::kNodeIsInput, i);
  }
  // Reached when the placeholder is not among the listed input names, so the text gives no index.
  return std::string(msg::kNodeIsAnInput);
}

struct TargetName {
  std::string operator()(const fx::TargetStr& t) const { return t.name; }
  std::string operator()(const fx::TargetTorchOp& t) const { return t.name; }
  std::string operator()(const fx::TargetBuiltinFn& t) const { return t.name; }
  std::string operator()(const fx::TargetCallable&) const {
    return std::string(msg::kPythonCallable);
  }
  std::string operator()(const fx::TargetCustomFn& t) const { return t.fn.name; }
};

std::string what_node_is(const fx::Graph& graph, const fx::Node& node) {
  // Placeholders and get_attr nodes are settled before the target is read, since their target
  // would name no operator.
  if (node.op == fx::NodeOp::Placeholder) return position_among_inputs(graph, node);
  if (node.op == fx::NodeOp::GetAttr) return std::string(msg::kNodeIsAttribute);
  return std::visit(TargetName{}, node.target.value);
}

// "[2, 3]", a symbolic size in its debug form.
std::string sizes_text(const std::vector<fx::SymExpr>& sizes) {
  std::string text = "[";
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0) text += ", ";
    const auto* constant = std::get_if<fx::SymConst>(&sizes[i].value);
    text += constant ? std::to_string(constant->value) : base::bounded_debug_string(sizes[i]);
  }
  return base::bounded_text(text + "]");
}

}  // namespace

std::string missing_metadata_cause(const fx::Node& node) {
  // An entry in `meta` that reads without error on this second try falls through to the general
  // text, as does a node with no entry.
  if (const auto found = node.meta.find("tensor_meta"); found != node.meta.end()) {
    if (auto reason = unreadable_metadata(found->second)) {
      return fmt::format(msg::kUnreadableMetadata, node.name, *reason);
    }
  }
  return fmt::format(msg::kNoMetadata, node.name);
}

std::string refused_dtype_cause(const fx::Graph& graph, const fx::Node& node,
                                const fx::TensorMeta& meta) {
  return fmt::format(msg::kRefusedDtypeHolder, node.name, what_node_is(graph, node),
                     base::debug_string(meta.dtype), sizes_text(meta.shape));
}

}  // namespace npu::torch_import
