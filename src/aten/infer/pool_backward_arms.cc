// The arms of the pooling gradients. Each gradient has the sizes of `self`; grad_output (and the
// max pool's indices) must fit the pooling of self, as PyTorch checks before its kernels index
// them: a gradient of another batch or channel count would be read out of bounds.
#include <span>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/debug.h"

namespace npu::aten::infer {

namespace {

constexpr std::size_t kSpatial = 2;

base::Status require_rank_of_self(std::string_view op, std::string_view operand,
                                  const SizeList& sizes, const SizeList& self) {
  if (sizes.size() != self.size()) {
    NPU_BAIL(messages::kBackwardOperandRank, op, operand, base::dbg(sizes), base::dbg(self));
  }
  return {};
}

base::Status require_rank_3_or_4(std::string_view op, const SizeList& self) {
  if (self.size() != 3 && self.size() != 4) {
    NPU_BAIL(messages::kPoolBackwardSelfRank, op, base::dbg(self));
  }
  return {};
}

// No axis from `first` on may be empty.
base::Status require_no_empty_axis(std::string_view op, std::string_view operand,
                                   const SizeList& sizes, std::size_t first) {
  for (std::size_t axis = first; axis < sizes.size(); ++axis) {
    if (sizes[axis] == 0) NPU_BAIL(messages::kPoolBackwardEmptyAxis, op, operand, base::dbg(sizes), axis);
  }
  return {};
}

// One entry serves both spatial axes.
base::Status check_list_length(std::string_view op, std::string_view attribute,
                               std::span<const std::int64_t> list, bool may_be_empty) {
  if (list.size() > kSpatial || (list.empty() && !may_be_empty)) {
    NPU_BAIL(messages::kPoolListLength, op, attribute, base::dbg(list));
  }
  return {};
}

// An empty stride means the kernel size.
base::Status check_list_lengths(const PoolWindow& pool) {
  NPU_TRY(check_list_length(pool.op, "kernel_size", pool.kernel_size, false));
  NPU_TRY(check_list_length(pool.op, "stride", pool.stride, true));
  NPU_TRY(check_list_length(pool.op, "padding", pool.padding, false));
  if (pool.dilation != nullptr) NPU_TRY(check_list_length(pool.op, "dilation", *pool.dilation, false));
  return {};
}

// Windows of at least one element, padded by at most half the kernel on each side.
base::Status check_window_entries(const PoolWindow& pool) {
  for (std::size_t j = 0; j < kSpatial; ++j) {
    const std::int64_t kernel = NPU_TRY(per_axis_entry(pool.op, "kernel_size", pool.kernel_size, j));
    const std::int64_t padding = NPU_TRY(per_axis_entry(pool.op, "padding", pool.padding, j));
    const std::int64_t dilation =
        pool.dilation == nullptr ? 1 : NPU_TRY(per_axis_entry(pool.op, "dilation", *pool.dilation, j));
    if (kernel <= 0 || dilation <= 0) {
      NPU_BAIL(messages::kPoolKernelDilation, pool.op, kernel, dilation, j);
    }
    if (padding > kernel / 2) NPU_BAIL(messages::kPoolPaddingHalfKernel, pool.op, padding, kernel, j);
  }
  return {};
}

}  // namespace

// grad_output and self: the adaptive pool's output sizes are not kept, so grad_output must share
// self's batch and channels and have some elements on every later axis.
base::Result<SizeLists> adaptive_pool_backward(Inputs inputs) {
  constexpr std::string_view op = "AdaptiveAvgPool2dBackward";
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& grad = inputs[0];
  const SizeList& self = inputs[1];
  NPU_TRY(require_rank_of_self(op, "grad_output", grad, self));
  NPU_TRY(require_rank_3_or_4(op, self));
  for (std::size_t axis = 0; axis + kSpatial < self.size(); ++axis) {
    if (grad[axis] != self[axis]) {
      NPU_BAIL(messages::kAdaptiveBackwardLeading, op, base::dbg(grad), base::dbg(self));
    }
  }
  NPU_TRY(require_no_empty_axis(op, "grad_output", grad, 1));
  return SizeLists{self};
}

// grad_output, self and, with `pool.dilation` (max pooling), indices: each of the pooled sizes
// of self under the window.
base::Result<SizeLists> windowed_pool_backward(const PoolWindow& pool,
                                               std::optional<std::int64_t> divisor_override,
                                               Inputs inputs) {
  const bool with_indices = pool.dilation != nullptr;
  NPU_TRY(require_inputs(inputs, with_indices ? 3 : 2));
  const SizeList& self = inputs[1];
  NPU_TRY(require_rank_of_self(pool.op, "grad_output", inputs[0], self));
  if (with_indices) NPU_TRY(require_rank_of_self(pool.op, "indices", inputs[2], self));
  NPU_TRY(require_rank_3_or_4(pool.op, self));
  // A 4-dimensional self may hold an empty batch.
  NPU_TRY(require_no_empty_axis(pool.op, "self", self, self.size() - 3));
  NPU_TRY(check_list_lengths(pool));
  NPU_TRY(check_window_entries(pool));
  if (divisor_override == 0) NPU_BAIL(messages::kPoolZeroDivisor, pool.op);
  PoolWindow forward = pool;
  forward.outputs = 1;
  const SizeList pooled = NPU_TRY(windowed_pool(forward, inputs.subspan(1, 1))).front();
  const std::pair<std::string_view, std::size_t> gradients[] = {{"grad_output", 0}, {"indices", 2}};
  for (const auto& [operand, i] : gradients) {
    if (i >= inputs.size()) break;
    if (inputs[i] != pooled) {
      NPU_BAIL(messages::kPoolBackwardSizes, pool.op, operand, base::dbg(inputs[i]),
               base::dbg(pooled), base::dbg(self));
    }
  }
  return SizeLists{self};
}

}  // namespace npu::aten::infer
