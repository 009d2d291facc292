#include "driver/lazy_imports.h"

namespace npu::driver {

namespace {

namespace py = pybind11;

// The group once built; the object is never destroyed, since the interpreter may be gone when
// static destructors run.
template <class Group, class Build>
const Group& stored_group(Group*& slot, Build build) {
  if (slot == nullptr) {
    Group group = build();  // raises on a failed import or a missing attribute
    if (slot == nullptr) slot = new Group(std::move(group));
  }
  return *slot;
}

TorchFxModule* torch_fx_slot = nullptr;
YamlModule* yaml_slot = nullptr;
TorchExtModule* torch_ext_slot = nullptr;

}  // namespace

const TorchFxModule& torch_fx() {
  return stored_group(torch_fx_slot, [] {
    py::module_ fx = py::module_::import("torch.fx");
    py::module_ torch = py::module_::import("torch");
    return TorchFxModule{fx.attr("GraphModule"), torch.attr("Tensor"),
                         torch.attr("nn").attr("Module"), torch.attr("strided")};
  });
}

const YamlModule& yaml_module() {
  return stored_group(yaml_slot, [] {
    py::module_ yaml = py::module_::import("yaml");
    py::object dump = yaml.attr("dump");
    py::object dump_all = yaml.attr("dump_all");
    return YamlModule{dump, dump_all, yaml.attr("safe_load")};
  });
}

const TorchExtModule& torch_ext() {
  return stored_group(torch_ext_slot, [] {
    py::module_ ext = py::module_::import("velmora_torch_ext");
    return TorchExtModule{ext.attr("trace_module"), ext.attr("preprocess")};
  });
}

}  // namespace npu::driver
