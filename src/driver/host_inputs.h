#pragma once
// Example inputs of compile must be strided CPU tensors: a tensor on another device (meta, or an
// accelerator's) has no memory the host could read, and a sparse or MKL-DNN one no strided
// memory the graph could read as its elements.

#include <pybind11/pybind11.h>

namespace npu::driver {

// Raises ValueError naming the first input tensor off the host or not strided ("input 0",
// "input 1[2]", "input `mask`"), looking into the lists, tuples and dicts that hold the inputs.
void check_inputs_on_host(const pybind11::object& input_args, const pybind11::dict& input_kwargs);

}  // namespace npu::driver
