#pragma once
// Runs the symbolic output-shape inference over a tensor map holding one tensor of a symbolic
// (dynamic strided) shape for each given symbolic size list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/result.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/tensor/map.h"

namespace npu::aten::testing {

using ir_common::SymExpr;
using SymSizes = std::vector<SymExpr>;
using SymSizesList = std::vector<SymSizes>;

inline SymExpr k(std::int64_t value) { return SymExpr::constant(value); }
inline const SymExpr s0 = SymExpr::var("s0");
inline const SymExpr s1 = SymExpr::var("s1");

inline ir_common::TensorLike symbolic_tensor_of(SymSizes sizes) {
  SymSizes strides(sizes.size(), k(1));
  auto shape = ir_common::DynamicStridedShape::from_sym_sizes_strides(std::move(sizes), std::move(strides));
  return ir_common::TensorLike::from_shape(std::move(shape).value(),
                                           ir_common::ElementType(ir_common::ElementKind::Float32));
}

// Inputs take the indices 0, 1, ...; attribute tensors follow, as in infer_fixtures.h.
inline base::Result<SymSizesList> infer_from_sym_sizes(const Aten& aten, const SymSizesList& inputs,
                                                       const SymSizesList& attribute_tensors = {}) {
  ir_common::TensorLikeMap map;
  std::vector<ir_common::TensorIndex> indices;
  for (const SymSizes& sizes : inputs) indices.push_back(map.push(symbolic_tensor_of(sizes)));
  for (const SymSizes& sizes : attribute_tensors) map.push(symbolic_tensor_of(sizes));
  return aten.infer_output_sym_shapes(indices, map);
}

// One inference and its expected result: `outputs` or, when `error` is set, the error's message.
struct SymInferCase {
  Aten aten;
  SymSizesList inputs;
  SymSizesList outputs;
  std::string error;
  SymSizesList attribute_tensors = {};
};

inline void check_sym_infer_cases(const std::vector<SymInferCase>& cases) {
  for (const SymInferCase& c : cases) {
    SCOPED_TRACE(fmt::format("{} on {} and {}", base::dbg(c.aten), base::dbg(c.inputs),
                             base::dbg(c.attribute_tensors)));
    auto result = infer_from_sym_sizes(c.aten, c.inputs, c.attribute_tensors);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(*result, c.outputs) << fmt::format("{}", base::dbg(*result));
    } else {
      ASSERT_FALSE(result.has_value()) << fmt::format("{}", base::dbg(*result));
      EXPECT_EQ(result.error().message(), c.error);
    }
  }
}

}  // namespace npu::aten::testing
