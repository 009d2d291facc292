// The symbolic arms of the elementwise, broadcasting, copy, reduction and matrix-product
// variants, and the rules the symbolic arms share. Sizes are compared structurally: a symbol
// never equals a constant, even where it could at run time.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "aten/infer/messages.h"
#include "aten/infer/sym_arms.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"

namespace npu::aten::infer {

base::Status require_sym_inputs(SymInputs inputs, std::size_t count) {
  if (inputs.size() != count) return base::make_error(std::string(messages::kInputCount));
  return {};
}

base::Result<SymSizeList> to_const_sizes(const SizeList& sizes) {
  SymSizeList out;
  out.reserve(sizes.size());
  for (std::uint64_t size : sizes) {
    // The largest size accepted is 2^63 - 1; one more no longer fits the signed constant and is
    // reported, not wrapped to a negative size.
    const auto value = base::try_narrow<std::int64_t>(size);
    if (!value) return base::make_error(std::string(base::panic_text::kNarrowing));
    out.push_back(SymExpr::constant(*value));
  }
  return out;
}

base::Result<SymSizeLists> to_const_size_lists(const SizeLists& lists) {
  SymSizeLists out;
  out.reserve(lists.size());
  // The first size that does not fit ends the whole conversion, so no partial list of outputs is
  // returned.
  for (const SizeList& sizes : lists) out.push_back(NPU_TRY(to_const_sizes(sizes)));
  return out;
}

base::Result<SymSizeLists> sym_same_as_input(SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  return SymSizeLists{inputs[0]};
}

base::Result<SymSizeLists> sym_broadcast_two(SymInputs inputs) {
  // The count has to be settled first: the broadcast below takes whatever lists it is given, and
  // the error message reads inputs 0 and 1 by position.
  NPU_TRY(require_sym_inputs(inputs, 2));
  auto out = ir_common::broadcast_all_sym(inputs);
  if (!out) NPU_BAIL(messages::kIncompatibleShapes2, base::dbg(inputs[0]), base::dbg(inputs[1]));
  return SymSizeLists{std::move(*out).to_vector()};
}

base::Result<SymSizeLists> sym_broadcast_three(SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 3));
  auto out = ir_common::broadcast_all_sym(inputs);
  if (!out) {
    NPU_BAIL(messages::kIncompatibleShapes3, base::dbg(inputs[0]), base::dbg(inputs[1]),
             base::dbg(inputs[2]));
  }
  return SymSizeLists{std::move(*out).to_vector()};
}

base::Result<SymSizeLists> sym_copy_into_self(SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 2));
  // The order of the arguments matters. Input 0 is the destination and sets the result, so its
  // sizes are returned unchanged and input 1 only has to fit them.
  if (!ir_common::can_broadcast_sym(inputs[0], inputs[1])) {
    NPU_BAIL(messages::kIncompatibleShape, base::dbg(inputs[0]), base::dbg(inputs[1]));
  }
  return SymSizeLists{inputs[0]};
}

// As the concrete keepdim rule: listed axes become the constant 1 or are removed, and without
// keepdim an axis listed twice is refused.
base::Result<SymSizeLists> sym_reduce_dims(SymInputs inputs, const std::vector<std::int64_t>* dims,
                                           bool keepdim, std::size_t outputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymSizeList& x = inputs[0];
  // The concrete rule's normalisation is reused, since dims and rank are plain numbers even when
  // sizes are symbols. With no dims every axis is reduced, giving all ones with keepdim and rank 0
  // without it.
  const auto axes = NPU_TRY(normalize_dims(dims, x.size()));
  SymSizeList out = x;
  if (keepdim) {
    for (std::size_t axis : axes) base::at(out, axis) = SymExpr::constant(1);
    // The parentheses select the constructor that makes `outputs` copies of the same sizes, one
    // for each result of the operator.
    return SymSizeLists(outputs, out);
  }
  std::vector<std::size_t> sorted = axes;
  // Sorting puts repeats side by side for adjacent_find and allows the binary search below. For
  // input s, 4, 8 and dims -1, 0 the axes are 2, 0, sorted to 0, 2, and only 4 remains.
  std::sort(sorted.begin(), sorted.end());
  if (auto repeat = std::adjacent_find(sorted.begin(), sorted.end()); repeat != sorted.end()) {
    NPU_BAIL(messages::kRepeatedDim, *repeat);
  }
  out.clear();
  for (std::size_t axis = 0; axis < x.size(); ++axis) {
    if (!std::binary_search(sorted.begin(), sorted.end(), axis)) out.push_back(x[axis]);
  }
  return SymSizeLists(outputs, out);
}

base::Result<SymSizeLists> sym_matrix_product(SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 2));
  const SymSizeList& lhs = inputs[0];
  const SymSizeList& rhs = inputs[1];
  // Both ranks are checked before any size is read by index, so the accesses below stay in range.
  if (lhs.size() != 2) NPU_BAIL(messages::kLhsRank, lhs.size(), 2, 2);
  if (rhs.size() != 2) NPU_BAIL(messages::kRhsRank, rhs.size(), 2, 2);
  // The inner sizes must have the same structure: s, 4 times 4, t gives s, t, but a symbol against
  // 4 is refused.
  if (lhs[1] != rhs[0]) NPU_BAIL(messages::kMmInner, base::dbg(lhs[1]), base::dbg(rhs[0]));
  return SymSizeLists{{lhs[0], rhs[1]}};
}

base::Result<SymSizeLists> sym_batched_matrix_product(SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 2));
  const SymSizeList& lhs = inputs[0];
  const SymSizeList& rhs = inputs[1];
  if (lhs.size() != 3) NPU_BAIL(messages::kLhsRank, lhs.size(), 3, 3);
  if (rhs.size() != 3) NPU_BAIL(messages::kRhsRank, rhs.size(), 3, 3);
  // The inner sizes are compared before the batch sizes, so when both differ the inner message is
  // the one reported.
  if (lhs[2] != rhs[1]) NPU_BAIL(messages::kBmmInner, base::dbg(lhs[2]), base::dbg(rhs[1]));
  // Batch sizes are not broadcast: 1 against 8 is an error. For b, n, 4 and b, 4, m the result is
  // b, n, m.
  if (lhs[0] != rhs[0]) NPU_BAIL(messages::kBmmBatch, base::dbg(lhs[0]), base::dbg(rhs[0]));
  return SymSizeLists{{lhs[0], lhs[1], rhs[2]}};
}

}  // namespace npu::aten::infer
