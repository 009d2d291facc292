/*
 * Prints the pairs in stored order, repeated labels included; an empty map gives [].
 */
#include "ir_common/axes/sparse_axis_map.h"

namespace npu::ir_common {

void display(std::string& out, const SparseAxisMap& map) {
  out += '[';
  bool first = true;
  for (const auto& [label, axis] : map.inner) {
    if (!first) out += ", ";
    first = false;
    out += label.inner;
    out += ": ";
    display(out, axis);
  }
  out += ']';
}

}  // namespace npu::ir_common
