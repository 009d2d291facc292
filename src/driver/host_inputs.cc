// The check that the example inputs of compile lie in host memory.

#include "driver/host_inputs.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/lazy_imports.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"

namespace npu::driver {

namespace {

namespace py = pybind11;

// Lists and tuples of inputs are looked into this deep; a deeper (or self-holding) one is left
// to the tracer.
constexpr int kMaxInputNesting = 16;
// What a layout's printed form starts with ("torch.sparse_coo").
constexpr std::string_view kTorchPrefix = "torch.";

// The items of a dict as they are now: reading an item may run Python code that changes it.
std::vector<std::pair<py::object, py::object>> dict_items(py::handle dict) {
  const py::list items = py::reinterpret_steal<py::list>(PyDict_Items(dict.ptr()));
  if (!items) throw py::error_already_set();
  std::vector<std::pair<py::object, py::object>> out;
  for (py::handle item : items) out.emplace_back(item[py::int_(0)], item[py::int_(1)]);
  return out;
}

// Refuses (ValueError naming it) a tensor that is not a strided tensor in host memory: one on
// another device, or one of a layout without strided memory (sparse, MKL-DNN), which the graph
// would read as a dense tensor of its sizes.
void check_tensor_on_host(py::handle tensor, const std::string& name) {
  const std::string device = py::str(tensor.attr("device").attr("type"));
  if (device != "cpu") {
    throw pyutil::ArgumentError(fmt::format(messages::kInputOffHost, name, device));
  }
  const py::object layout = tensor.attr("layout");
  if (!layout.is(torch_fx().strided)) {
    std::string shown = py::str(layout);
    if (shown.starts_with(kTorchPrefix)) shown.erase(0, kTorchPrefix.size());
    throw pyutil::ArgumentError(fmt::format(messages::kInputNotStrided, name, shown));
  }
}

// The same for every input tensor, at any depth of the lists, tuples and dicts that hold it.
void check_input_on_host(py::handle value, const std::string& name, int depth) {
  if (depth > kMaxInputNesting) return;
  if (py::isinstance(value, torch_fx().tensor)) {
    check_tensor_on_host(value, name);
  } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    const py::tuple items = py::reinterpret_steal<py::tuple>(PySequence_Tuple(value.ptr()));
    if (!items) throw py::error_already_set();
    for (std::size_t i = 0; i < items.size(); ++i) {
      check_input_on_host(items[i], fmt::format("{}[{}]", name, i), depth + 1);
    }
  } else if (py::isinstance<py::dict>(value)) {
    for (const auto& [key, item] : dict_items(value)) {
      check_input_on_host(item, fmt::format("{}[{}]", name, py::repr(key).cast<std::string>()),
                          depth + 1);
    }
  }
}

}  // namespace

void check_inputs_on_host(const py::object& input_args, const py::dict& input_kwargs) {
  const py::tuple args = py::reinterpret_steal<py::tuple>(PySequence_Tuple(input_args.ptr()));
  if (!args) throw py::error_already_set();
  for (std::size_t i = 0; i < args.size(); ++i) check_input_on_host(args[i], std::to_string(i), 0);
  for (const auto& [key, item] : dict_items(input_kwargs)) {
    check_input_on_host(item, fmt::format("`{}`", py::str(key).cast<std::string>()), 0);
  }
}

}  // namespace npu::driver
