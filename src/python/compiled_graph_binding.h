#pragma once
// The Python class CompiledGraph over the driver's value: no constructor (calling the class
// raises TypeError), its methods in their fixed order, each with its text signature.

#include <pybind11/pybind11.h>

namespace npu::python {

void bind_compiled_graph(pybind11::module_& m);

}  // namespace npu::python
