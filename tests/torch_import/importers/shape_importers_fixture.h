#pragma once
// The tensor table the shape, view, scatter and subtraction cases read.

#include "tests/torch_import/importers/importer_fixtures.h"

namespace npu::torch_import::testing {

// Operands x -> 0, y -> 1, z -> 2; "out" has three outputs (3, 4, 5); "gap" has outputs 0 -> 6
// and 2 -> 7 but no output 1. The next constant gets index 8.
inline TensorTable shape_operand_table() {
  return tensor_table(
      {{"x", 0}, {"y", 0}, {"z", 0}, {"out", 0}, {"out", 1}, {"out", 2}, {"gap", 0}, {"gap", 2}});
}

}  // namespace npu::torch_import::testing
