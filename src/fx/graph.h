#pragma once
// The FX model: the system's own copy of a torch.fx.Graph and its nodes. Recognised values are
// plain data; everything else stays a reference to the Python object it came from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "base/ordered_map.h"
#include "fx/argument.h"
#include "fx/enums.h"
#include "fx/py_ref.h"
#include "fx/target.h"
#include "fx/tensor_meta.h"

namespace pybind11 {
class handle;
}

namespace npu::fx {

struct Node {
  PyRef origin;
  std::string name;
  NodeOp op = NodeOp::Placeholder;
  Target target;
  std::vector<Argument> args;
  // Keyword arguments and meta entries keep Python's order; nothing depends on it.
  base::OrderedMap<std::string, Argument> kwargs;
  std::optional<PyRef> stack_trace;
  base::OrderedMap<std::string, PyRef> meta;
  std::optional<std::vector<TensorMeta>> tensor_meta;
  // The output position of each tensor_meta entry. An unreadable element of a metadata sequence
  // is left out of tensor_meta, so the entries after it keep their own positions here; empty
  // when every entry stands at its own index (a node built by hand).
  std::vector<std::uint64_t> tensor_meta_positions;
  std::vector<std::string> users;

  bool operator==(const Node&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Node>("Node", field("origin", &Node::origin), field("name", &Node::name),
                        field("op", &Node::op), field("target", &Node::target),
                        field("args", &Node::args), field("kwargs", &Node::kwargs),
                        field("stack_trace", &Node::stack_trace), field("meta", &Node::meta),
                        field("tensor_meta", &Node::tensor_meta),
                        field("tensor_meta_positions", &Node::tensor_meta_positions)
                            .skip_debug()
                            .skip_json(),
                        field("users", &Node::users));
  }

  // Reads a torch.fx.Node; raises the Python exception of the first step that fails.
  static Node extract(const pybind11::handle& node);

  // The output position of tensor_meta entry `entry`.
  std::uint64_t tensor_meta_position(std::size_t entry) const {
    return entry < tensor_meta_positions.size() ? tensor_meta_positions[entry] : entry;
  }

  // Names of the nodes the arguments refer to: args in order, then kwargs; not made unique.
  std::vector<std::string> input_nodes() const;

  // The argument at `position`, else the keyword argument `keyword`; null when neither is given.
  const Argument* argument(std::size_t position, std::string_view keyword) const;

  // The aten name of a call of a torch operator ("aten::slice.Tensor"); empty for other nodes.
  std::string_view torch_op_name() const;
};

struct Graph {
  PyRef origin;
  base::OrderedMap<std::string, Node> named_nodes;  // in the graph's node order

  bool operator==(const Graph&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Graph>("Graph", field("origin", &Graph::origin),
                         field("named_nodes", &Graph::named_nodes));
  }

  // Reads a torch.fx.Graph: every node, in order, under its name (a repeated name keeps the
  // first position and the last node).
  static Graph extract(const pybind11::handle& graph);

  // Names of the placeholder nodes, in node order.
  std::vector<std::string> input_names() const;
  // Names of the nodes the output nodes' arguments refer to, output nodes in order.
  std::vector<std::string> output_names() const;
};

}  // namespace npu::fx
