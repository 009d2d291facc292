#pragma once
// The Python modules the driver uses, imported on first use and kept for the life of the
// process. A group is stored only when its import and every attribute succeeded, so a failed
// import is tried again by the next call; the Python error is raised unchanged. Only the
// interpreter lock guards the groups: no lock of ours is held across a Python import.

#include <pybind11/pybind11.h>

namespace npu::driver {

struct TorchFxModule {
  pybind11::object graph_module;  // torch.fx.GraphModule
  pybind11::object tensor;        // torch.Tensor (torch.fx imports torch)
  pybind11::object module;        // torch.nn.Module
  pybind11::object strided;       // torch.strided, the layout of tensors with strided memory
};
struct YamlModule {
  pybind11::object dump, dump_all, safe_load;
};
struct TorchExtModule {
  pybind11::object trace_module, preprocess;  // velmora_torch_ext
};

const TorchFxModule& torch_fx();
const YamlModule& yaml_module();
const TorchExtModule& torch_ext();

}  // namespace npu::driver
