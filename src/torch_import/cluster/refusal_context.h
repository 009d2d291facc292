#pragma once
// What the refusals of the cluster check and of the bindings add after their own text, so the
// user sees what to change in the model: the operator nodes the clustering left on the host
// side, named with the operator each calls (the first few, then a count), a model output that
// is not a tensor or a tuple or list of tensors (a dict), which no DFG output binds to, a model
// that computes nothing on its inputs, and a model in training mode whose host side holds what
// only training computes.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "fx/graph.h"
#include "torch_import/cluster/clustered_node.h"

namespace npu::torch_import {

// How many nodes a context line names before it only counts the rest.
inline constexpr std::size_t kNamedNodes = 5;

// "<name> (<operator>)": the aten operator's name ("aten::erfinv"), a built-in function's or a
// method's name, or "a Python callable".
std::string node_with_operator(const fx::Node& node);

// The first kNamedNodes of `names` with their operators, then " and N more".
std::string named_nodes(const fx::Graph& graph, std::span<const std::string> names);

// The members of the host clusters that compute something (every node but placeholders,
// get_attr, output and getitem nodes, which only pass values on), in cluster order:
// "3 nodes stay on the host side: erfinv (aten::erfinv), ...". Nothing when there are none.
std::optional<std::string> host_side_context(const fx::Graph& graph,
                                             std::span<const ClusteredNode> unaccelerated);

// "the model returns a dict: ..." when an output node returns a value that refers to no node
// the reader recognises (its Python type named); nothing otherwise. Needs the interpreter lock.
std::optional<std::string> returned_value_context(const fx::Graph& graph);

// "no node of the model computes on its inputs ..." when no node that computes something reads
// a placeholder, directly or through other nodes; nothing otherwise.
std::optional<std::string> nothing_computed_context(const fx::Graph& graph);

// "the model is in training mode, which computes native_batch_norm (...): ..." when
// `training_module` names the module in training mode ("" for the model itself, else the
// submodule's dotted name) and the host clusters hold nodes that compute only in training mode:
// batch norm over the batch's statistics where it keeps running ones, dropout's random mask.
// Nothing otherwise.
std::optional<std::string> training_mode_context(const fx::Graph& graph,
                                                 std::span<const ClusteredNode> unaccelerated,
                                                 const std::optional<std::string>& training_module);

// `refusal` kept as the report's message, with the present `lines`, one per line, as its cause;
// `refusal` itself when none is present.
base::ErrorReport with_context(const base::ErrorReport& refusal,
                               std::span<const std::optional<std::string>> lines);

}  // namespace npu::torch_import
