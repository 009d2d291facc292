#pragma once
// Runs the output-shape inference over a tensor map holding one tensor of each given size list.

#include <cstdint>
#include <vector>

#include "aten/aten.h"
#include "base/result.h"
#include "ir_common/tensor/map.h"

namespace npu::aten::testing {

using Sizes = std::vector<std::uint64_t>;
using SizesList = std::vector<Sizes>;

inline base::Result<SizesList> infer_from_sizes(const Aten& aten, const SizesList& inputs) {
  ir_common::TensorLikeMap map;
  std::vector<ir_common::TensorIndex> indices;
  for (const Sizes& sizes : inputs) {
    indices.push_back(map.push(ir_common::TensorLike::from_sizes(
        sizes, ir_common::ElementType(ir_common::ElementKind::Float32))));
  }
  return aten.infer_output_shapes(indices, map);
}

}  // namespace npu::aten::testing
