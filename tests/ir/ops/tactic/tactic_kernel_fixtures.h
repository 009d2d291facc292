#pragma once
// Small tactic kernels for the tactic-kernel tests: Float32 reads of label-stride axes, writes
// and sparse-axis maps built in one line each, on top of the tensor-kernel fixtures.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ir/ops/tactic/tactic_kernel.h"
#include "tests/ir/kernels/program_fixtures.h"
#include "tests/ir/kernels/tensor_kernel_fixtures.h"

namespace npu::ir::tactic_fixtures {

using ir_common::ElementKind;
using kernel_fixtures::AxisSpec;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;
using tensor_kernel_fixtures::bare_read;
using tensor_kernel_fixtures::descriptor;
using tensor_kernel_fixtures::et;

inline Write tactic_write(std::initializer_list<AxisSpec> input,
                          std::initializer_list<AxisSpec> output,
                          ElementKind output_kind = ElementKind::Float32) {
  return Write{descriptor(ls_shape(input), et(ElementKind::Float32)),
               descriptor(ls_shape(output), et(output_kind))};
}

inline TensorKernel kernel_of(std::vector<Read> reads, Write write,
                              std::optional<VectorOps> program = std::nullopt) {
  TensorKernel kernel;
  kernel.reads = std::move(reads);
  kernel.vector_ops = std::move(program);
  kernel.write = std::move(write);
  return kernel;
}

// Sparse axes keyed by label, each with symbol "s" of stride 1.
inline ir_common::SparseAxisMap sparse(std::initializer_list<const char*> labels) {
  ir_common::SparseAxisMap map;
  for (const char* label : labels) {
    map.inner.emplace_back(ir_common::AxisTagLabel(label),
                           ir_common::SparseAxis{ir_common::SparseAxisSymbol{"s"}, 4, 1});
  }
  return map;
}

inline TacticKernel tactic(TensorKernel kernel, TacticKind kind,
                           ir_common::SparseAxisMap sparse_axes = {}) {
  return TacticKernel{std::move(kernel), kind, std::move(sparse_axes)};
}

// One Float32 read of [W=4, C=8] written back as is.
inline TensorKernel plain_kernel() {
  return kernel_of({bare_read(ls_shape({{"W", 4}, {"C", 8}}))},
                   tactic_write({{"W", 4}, {"C", 8}}, {{"W", 4}, {"C", 8}}));
}

}  // namespace npu::ir::tactic_fixtures
