// The Gather rule, shared by GatherKernel: slices of the input picked along an axis by an index
// tensor, the index sizes taking the axis's place in the output.
#include <fmt/format.h>

#include <vector>

#include "base/check.h"
#include "base/debug.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace {

namespace gather_msg = verify_messages;

// The tensor's shape must already be known to be unlabelled: get_if gives null for another kind,
// and the result is dereferenced at once. The kind loop in verify_gather has to run before this
// for all three operands.
base::Result<std::vector<std::uint64_t>> unlabeled_sizes_of(const ir_common::TensorLookup& tensors,
                                                            ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  return tensor->shape.get_if<ir_common::UnlabeledShape>()->sizes;
}

}  // namespace

base::Status verify_gather(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                           ir_common::TensorIndex indices, ir_common::TensorIndex output,
                           std::uint64_t axis, const std::optional<ir_common::Sparsity>& sparsity) {
  // Each operand travels with its own message, so the report names the first operand of the wrong
  // kind in the order input, indices, output.
  for (const auto& [index, text] :
       {std::pair{input, gather_msg::kGatherInputUnlabeled},
        std::pair{indices, gather_msg::kGatherIndicesUnlabeled},
        std::pair{output, gather_msg::kGatherOutputUnlabeled}}) {
    const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
    if (tensor->shape.get_if<ir_common::UnlabeledShape>() == nullptr) {
      return base::condition_failed(text);
    }
  }
  // An unlabelled shape's padded sizes are its sizes.
  const std::vector<std::uint64_t> in = NPU_TRY(unlabeled_sizes_of(tensors, input));
  const std::vector<std::uint64_t> ids = NPU_TRY(unlabeled_sizes_of(tensors, indices));
  const std::vector<std::uint64_t> out = NPU_TRY(unlabeled_sizes_of(tensors, output));
  // The iterators below step to axis and axis + 1, so the axis must be in range first. An input
  // without axes is refused whatever the axis.
  if (axis >= in.size()) {
    return base::make_error(fmt::format(fmt::runtime(gather_msg::kGatherAxis), axis, in.size()));
  }
  // Input sizes [4, 5, 6] with axis 1 and index sizes [2, 3] give [4, 2, 3, 6]. An index tensor
  // without axes removes the axis and gives [4, 6].
  std::vector<std::uint64_t> expected(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(axis));
  expected.insert(expected.end(), ids.begin(), ids.end());
  expected.insert(expected.end(), in.begin() + static_cast<std::ptrdiff_t>(axis) + 1, in.end());
  // Index sizes [2, 3] accept sparse axis 1 alone. Emptiness is tested first because size() - 1
  // would wrap to a huge value on an empty list.
  if (sparsity) {
    // With no index axes, no sparse axis is the last one.
    if (ids.empty() || sparsity->sparse_axis != ids.size() - 1) {
      return base::make_error(fmt::format(fmt::runtime(gather_msg::kGatherSparseAxis),
                                          sparsity->sparse_axis, base::dbg(ids)));
    }
    if (sparsity->batch_axis != 0) {
      return base::make_error(fmt::format(fmt::runtime(gather_msg::kGatherBatchAxis),
                                          sparsity->batch_axis, base::dbg(ids)));
    }
    if (sparsity->dummy_index != 0) {
      return base::make_error(
          fmt::format(fmt::runtime(gather_msg::kGatherDummyIndex), sparsity->dummy_index));
    }
  }
  // Comparing whole lists also catches an output with the wrong number of axes.
  if (out == expected) return {};
  return base::make_error(fmt::format(fmt::runtime(gather_msg::kGatherOutput), base::dbg(out),
                                      base::dbg(expected)));
}

}  // namespace npu::ir
