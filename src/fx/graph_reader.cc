// Reading a torch.fx.Graph and a GraphModule. Parameter and buffer bytes are never copied: each
// tensor becomes the address and length of its data inside PyTorch's own storage.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/checked.h"
#include "base/strided_extent.h"
#include "fx/graph_module.h"
#include "fx/py_read.h"

namespace npu::fx {

using namespace detail;

// Builds the FX model of a graph and a graph module from their Python objects.
// GraphModule::extract reads the parameters, the buffers and then the graph, and the first failure
// ends it with no partial result. Each tensor passes through read_tensor_bytes, which checks its
// extent against its storage before handing out an address, so the byte ranges stay tied to
// storage that PyTorch owns. Graph::extract keys nodes by name, and the name queries walk that map
// in its order.
Graph Graph::extract(const py::handle& graph) {
  Graph result;
  for_each_iterated(attr(graph, "nodes"), "graph.nodes", [&](py::handle item) {
    Node node = Node::extract(item);
    std::string name = node.name;
    result.named_nodes.insert_or_assign(std::move(name), std::move(node));
  });
  result.origin = ref(graph);
  return result;
}

std::vector<std::string> Graph::input_names() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : named_nodes) {
    if (node.op == NodeOp::Placeholder) names.push_back(name);
  }
  return names;
}

std::vector<std::string> Graph::output_names() const {
  std::vector<std::string> names;
  for (const auto& [name, node] : named_nodes) {
    if (node.op == NodeOp::Output) {
      // Names are appended as they come, so a node returned twice is listed twice.
      auto inputs = node.input_nodes();
      names.insert(names.end(), inputs.begin(), inputs.end());
    }
  }
  return names;
}

namespace {

std::vector<std::uint64_t> read_u64_list(py::handle sequence, const char* what) {
  // The tuple holds the items while they are converted, so the borrowed item pointers and the size
  // read once stay valid.
  const py::tuple items = snapshot(sequence, what);
  std::vector<std::uint64_t> values;
  const Py_ssize_t size = PyTuple_GET_SIZE(items.ptr());
  for (Py_ssize_t i = 0; i < size; ++i) values.push_back(to_u64(PyTuple_GET_ITEM(items.ptr(), i)));
  return values;
}

// With offset 2, element size 4, data at 1000 and 32 storage bytes, the byte offset is 8 and the
// result is address 1008, length 24, provided the extent also ends by byte 32.
TensorBytes read_tensor_bytes(const std::string& key, py::handle tensor) {
  const std::uint64_t offset = to_u64(call_method(tensor, "storage_offset"));
  const std::uint64_t element_size = to_u64(call_method(tensor, "element_size"));
  py::object storage = host_storage(tensor, key);
  const std::uint64_t data = to_u64(call_method(storage, "data_ptr"));
  const std::uint64_t nbytes = to_u64(call_method(storage, "nbytes"));
  const auto sizes = read_u64_list(call_method(tensor, "size"), "tensor.size()");
  const auto strides = read_u64_list(call_method(tensor, "stride"), "tensor.stride()");

  const auto byte_offset = base::try_mul(offset, element_size);
  const auto end = base::strided_extent_bytes(offset, sizes, strides, element_size);
  // Stays empty when the byte offset could not be computed, so one test of it below covers both
  // steps.
  std::optional<std::uint64_t> address;
  if (byte_offset) address = base::try_add(data, *byte_offset);
  // The empty results are tested before they are dereferenced. The separate test of the byte
  // offset keeps the subtraction in the return statement from wrapping below zero.
  if (!end || !address || *byte_offset > nbytes || *end > nbytes) {
    raise(PyExc_ValueError,
          fmt::format("tensor `{}` lies outside its storage: storage offset {}, sizes {}, "
                      "strides {}, element size {}, storage bytes {}",
                      key, offset, sizes, strides, element_size, nbytes));
  }
  return TensorBytes{*address, nbytes - *byte_offset};
}

}  // namespace

TensorBytesMap read_tensor_dict(const py::handle& object, const char* what) {
  py::dict dict = to_dict(object);
  TensorBytesMap map;
  for_each_dict_item(dict, what, [&](py::handle key, py::handle value) {
    std::string name = to_string(key);
    // Needs the name for its error messages, so the name is moved into the map only afterwards.
    TensorBytes bytes = read_tensor_bytes(name, value);
    map.insert_or_assign(std::move(name), bytes);
  });
  return map;
}

GraphModule GraphModule::extract(const py::handle& module) {
  GraphModule result;
  result.parameters =
      read_tensor_dict(attr(module, "_parameters"), "the graph module's _parameters");
  result.buffers = read_tensor_dict(attr(module, "_buffers"), "the graph module's _buffers");
  result.graph = Graph::extract(attr(module, "graph"));
  result.origin = ref(module);
  return result;
}

}  // namespace npu::fx
