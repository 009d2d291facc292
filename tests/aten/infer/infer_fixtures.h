#pragma once
// Runs the output-shape inference over a tensor map holding one tensor of each given size list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/result.h"
#include "ir_common/tensor/map.h"

namespace npu::aten::testing {

using Sizes = std::vector<std::uint64_t>;
using SizesList = std::vector<Sizes>;

// The inputs take the indices 0, 1, ... in order; the tensors that attributes name (Cat's
// `tensors`, IndexTensor's `indices`) follow them, so an attribute names the k-th of them as
// inputs.size() + k.
inline base::Result<SizesList> infer_from_sizes(const Aten& aten, const SizesList& inputs,
                                                const SizesList& attribute_tensors = {}) {
  ir_common::TensorLikeMap map;
  std::vector<ir_common::TensorIndex> indices;
  const ir_common::ElementType f32(ir_common::ElementKind::Float32);
  for (const Sizes& sizes : inputs) {
    indices.push_back(map.push(ir_common::TensorLike::from_sizes(sizes, f32)));
  }
  for (const Sizes& sizes : attribute_tensors) map.push(ir_common::TensorLike::from_sizes(sizes, f32));
  return aten.infer_output_shapes(indices, map);
}

// One inference and its expected result: `outputs` or, when `error` is set, the error's message.
struct InferCase {
  Aten aten;
  SizesList inputs;
  SizesList outputs;
  std::string error;
  SizesList attribute_tensors = {};
};

inline void check_infer_cases(const std::vector<InferCase>& cases) {
  for (const InferCase& c : cases) {
    SCOPED_TRACE(fmt::format("{} on {} and {}", base::dbg(c.aten), base::dbg(c.inputs),
                             base::dbg(c.attribute_tensors)));
    auto result = infer_from_sizes(c.aten, c.inputs, c.attribute_tensors);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(*result, c.outputs);
    } else {
      ASSERT_FALSE(result.has_value()) << fmt::format("{}", base::dbg(*result));
      EXPECT_EQ(result.error().message(), c.error);
    }
  }
}

}  // namespace npu::aten::testing
