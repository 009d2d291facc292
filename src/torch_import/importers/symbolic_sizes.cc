// Keeping the concrete twin of a symbolic-size variant when its sizes are all constants.

#include "torch_import/importers/symbolic_sizes.h"

namespace npu::torch_import {

aten::Aten concrete_when_constant(aten::Aten op) {
  // An empty symbol table: only sizes that simplify to constants on their own resolve.
  auto resolved = op.resolve_sym({});
  if (resolved.has_value() && resolved->has_value()) return std::move(**resolved);
  return op;
}

}  // namespace npu::torch_import
