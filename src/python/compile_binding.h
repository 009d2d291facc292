#pragma once
// The binding of compile: its text signature and the conversion of its Python arguments into
// the driver's request. Argument types are checked by hand, so a wrong type raises TypeError
// naming the argument before the driver runs.

#include <pybind11/pybind11.h>

namespace npu::python {

extern const char* const kCompileDoc;

pybind11::object compile_entry(pybind11::args args, pybind11::kwargs kwargs);

}  // namespace npu::python
