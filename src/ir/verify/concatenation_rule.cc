// The Concatenation rule: inputs of one rank joined along an axis into the output.
#include <fmt/format.h>

#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/positional_sizes.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

// Checks run from cheap to costly, and the first failure is the report: rank, axis, the sizes off
// the axis, the joined size, then the output.
base::Status verify_concatenation(const ir_common::TensorLookup& tensors,
                                  const std::vector<ir_common::TensorIndex>& inputs,
                                  ir_common::TensorIndex output, std::uint8_t axis) {
  namespace msg = verify_messages;
  if (inputs.empty()) return base::make_error(std::string(msg::kConcatEmpty));
  const ir_common::TensorLike* first = NPU_TRY(tensors.try_get(inputs[0]));
  // This is a copy, because the joined size is written into it further down and the looked-up
  // tensor must stay as it is.
  ir_common::TensorShape expected = first->shape;
  const std::size_t n = ir_common::ndim(expected);
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(inputs[k]));
    if (ir_common::ndim(input->shape) != n) {
      return base::make_error(std::string(msg::kConcatDimension));
    }
  }
  // This has to come before joined[axis] is read. For rank 3 the axes 0 to 2 pass, and for rank 0
  // every axis is refused.
  if (axis >= n) return base::make_error(std::string(msg::kConcatAxis));
  std::vector<std::uint64_t> joined = NPU_TRY(positional_sizes(inputs[0], expected));
  // All inputs are compared off the axis before any size is added, so a size mismatch in a later
  // input is reported ahead of an overflow from an earlier one.
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(inputs[k]));
    const std::vector<std::uint64_t> sizes = NPU_TRY(positional_sizes(inputs[k], input->shape));
    for (std::size_t i = 0; i < n; ++i) {
      if (i != axis && joined[i] != sizes[i]) {
        return base::make_error(std::string(msg::kConcatSizes));
      }
    }
  }
  for (std::size_t k = 1; k < inputs.size(); ++k) {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(inputs[k]));
    const std::vector<std::uint64_t> sizes = NPU_TRY(positional_sizes(inputs[k], input->shape));
    // Only the axis entry grows. Sizes {2, 3} and {2, 5} joined along axis 1 give {2, 8}. The
    // addition is checked because a wrapped sum could equal the output's size.
    const auto sum = base::try_add(joined[axis], sizes[axis]);
    if (!sum) return base::make_error(std::string(msg::kConcatOverflow));
    joined[axis] = *sum;
  }
  // The expected shape keeps the first input's kind, so its padding applies to the joined sizes.
  ir_common::index_mut(expected, axis) = joined[axis];
  // Both sides are compared as padded sizes, position by position, so the output is held to the
  // padding that the first input's kind of shape gives the joined sizes.
  const std::vector<std::uint64_t> expected_padded =
      NPU_TRY(positional_padded_sizes(inputs[0], expected));
  const ir_common::TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::vector<std::uint64_t> actual = NPU_TRY(positional_padded_sizes(output, out->shape));
  if (actual == expected_padded) return {};
  return base::make_error(fmt::format(fmt::runtime(msg::kConcatOutput), base::dbg(actual),
                                      base::dbg(expected_padded)));
}

}  // namespace npu::ir
