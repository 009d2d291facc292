// The arms of the matrix products and of constant padding.
#include <optional>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"

namespace npu::aten::infer {

base::Result<SizeLists> matrix_product(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& lhs = inputs[0];
  const SizeList& rhs = inputs[1];
  if (lhs.size() != 2) NPU_BAIL(messages::kLhsRank, lhs.size(), 2, 2);
  if (rhs.size() != 2) NPU_BAIL(messages::kRhsRank, rhs.size(), 2, 2);
  if (lhs[1] != rhs[0]) NPU_BAIL(messages::kMmInner, lhs[1], rhs[0]);
  return SizeLists{{lhs[0], rhs[1]}};
}

// Batch sizes must be equal: they do not broadcast.
base::Result<SizeLists> batched_matrix_product(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& lhs = inputs[0];
  const SizeList& rhs = inputs[1];
  if (lhs.size() != 3) NPU_BAIL(messages::kLhsRank, lhs.size(), 3, 3);
  if (rhs.size() != 3) NPU_BAIL(messages::kRhsRank, rhs.size(), 3, 3);
  if (lhs[2] != rhs[1]) NPU_BAIL(messages::kBmmInner, lhs[2], rhs[1]);
  if (lhs[0] != rhs[0]) NPU_BAIL(messages::kBmmBatch, lhs[0], rhs[0]);
  return SizeLists{{lhs[0], lhs[1], rhs[2]}};
}

// Pair i of `pad` widens (or, negative, narrows) the i-th axis from the end; an unpaired last
// entry is ignored.
base::Result<SizeLists> constant_pad(std::span<const std::int64_t> pad, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  if (pad.size() > 2 * out.size()) {
    return base::make_error(std::string(messages::kPadTooLong));
  }
  for (std::size_t i = 0; i + 1 < pad.size(); i += 2) {
    const std::size_t axis = out.size() - 1 - i / 2;
    const std::uint64_t size = out[axis];
    const auto amount = base::try_add(pad[i], pad[i + 1]);
    std::optional<std::uint64_t> padded;
    if (amount && *amount >= 0) {
      padded = base::try_add(size, static_cast<std::uint64_t>(*amount));
    } else if (amount) {
      // The magnitude in unsigned arithmetic, the smallest signed value included.
      const std::uint64_t shrink = 0 - static_cast<std::uint64_t>(*amount);
      if (shrink <= size) padded = size - shrink;
    }
    if (!padded) NPU_BAIL(messages::kPadOutOfRange, pad[i], pad[i + 1], axis, size);
    out[axis] = *padded;
  }
  return SizeLists{std::move(out)};
}

}  // namespace npu::aten::infer
