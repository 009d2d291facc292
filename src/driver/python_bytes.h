#pragma once
// A container handed to Python: the bytes object is made at the container's exact size and filled
// in place, so the memory Python owns receives the one copy of every buffer and nothing is
// copied after it.

#include <pybind11/pybind11.h>

#include "container/velmora_ir.h"

namespace npu::driver {

// A failed allocation raises Python's MemoryError (pybind11::error_already_set).
pybind11::bytes to_python_bytes(const container::PreparedContainer& container);

}  // namespace npu::driver
