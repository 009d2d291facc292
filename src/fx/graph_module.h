#pragma once
// A torch.fx.GraphModule as the FX reader sees it: its graph, and its parameters and buffers as
// byte ranges borrowed from PyTorch's own storage (never copied).

#include <cstdint>
#include <string>

#include "base/describe.h"
#include "base/ordered_map.h"
#include "fx/graph.h"
#include "fx/py_ref.h"

namespace pybind11 {
class handle;
}

namespace npu::base {
class DebugFormatter;
}

namespace npu::fx {

// A borrowed view: valid while the module keeps the same tensors and their storages unchanged.
struct TensorBytes {
  std::uint64_t address = 0;  // the tensor's first element
  std::uint64_t length = 0;   // bytes from `address` to the end of the storage

  bool operator==(const TensorBytes&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorBytes>("TensorBytes", field("address", &TensorBytes::address),
                               field("length", &TensorBytes::length));
  }
};

// Parameter and buffer maps keep the dictionaries' order; keys are exactly PyTorch's keys.
using TensorBytesMap = base::OrderedMap<std::string, TensorBytes>;

struct GraphModule {
  Graph graph;
  PyRef origin;
  TensorBytesMap parameters;
  TensorBytesMap buffers;

  bool operator==(const GraphModule&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<GraphModule>("GraphModule", field("graph", &GraphModule::graph),
                               field("origin", &GraphModule::origin),
                               field("parameters", &GraphModule::parameters),
                               field("buffers", &GraphModule::buffers));
  }

  // Reads `_parameters`, `_buffers` (dicts of tensors) and `graph` of a GraphModule.
  static GraphModule extract(const pybind11::handle& module);
};

// Debug form: the graph's alone; parameters and buffers are not printed.
void debug_fmt(base::DebugFormatter& f, const GraphModule& module);

// Reads a dict of tensors into byte ranges. Each tensor's whole extent (storage offset, sizes
// and strides times element size) must lie inside its storage, else ValueError; a dict that
// changes while it is read is a RuntimeError naming it as `what`.
TensorBytesMap read_tensor_dict(const pybind11::handle& dict, const char* what);

}  // namespace npu::fx
