/*
 * Writes the symbol and any stride other than 1; valid_length does not appear in the text.
 */
#include "ir_common/axes/sparse_axis.h"

namespace npu::ir_common {

void display(std::string& out, const SparseAxis& axis) {
  out += axis.symbol.inner;
  if (axis.stride != 1) fmt::format_to(std::back_inserter(out), "/{}", axis.stride);
}

}  // namespace npu::ir_common
