// The symbolic arms of the joining and advanced-indexing variants and of the variants whose output
// has the sizes of one input, and the answer for the variants without a symbolic rule.
#include <map>
#include <string>
#include <utility>

#include "aten/infer/messages.h"
#include "aten/infer/sym_arms.h"
#include "base/check.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::aten::infer {

namespace {

base::Result<SymSizeList> sym_sizes_of_tensor(const ir_common::TensorLookup& lookup,
                                              ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(index));
  return ir_common::to_sym_sizes(tensor->shape);
}

// The sizes as unsigned numbers when every one is a non-negative constant.
std::optional<SizeList> constant_sizes(const SymSizeList& sizes) {
  SizeList out;
  out.reserve(sizes.size());
  for (const SymExpr& size : sizes) {
    const ir_common::SymConst* c = size.get_const();
    if (c == nullptr || c->value < 0) return std::nullopt;
    out.push_back(static_cast<std::uint64_t>(c->value));
  }
  return out;
}

}  // namespace

// The joined size is the sum of every listed tensor's size on the axis, the first included,
// folded from 0; the other axes come from the first tensor.
base::Result<SymSizeLists> sym_concatenate(std::span<const ir_common::TensorIndex> tensors,
                                           std::int64_t dim, SymInputs inputs,
                                           const ir_common::TensorLookup& lookup) {
  if (!inputs.empty()) return base::make_error(std::string(messages::kCatInputs));
  if (tensors.empty()) return base::make_error(std::string(messages::kCatNoTensors));
  SymSizeList out = NPU_TRY(sym_sizes_of_tensor(lookup, tensors.front()));
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  SymSizeList joined;
  joined.reserve(tensors.size());
  joined.push_back(out[axis]);
  for (ir_common::TensorIndex index : tensors.subspan(1)) {
    const SymSizeList sizes = NPU_TRY(sym_sizes_of_tensor(lookup, index));
    if (axis >= sizes.size()) NPU_BAIL(messages::kAxisBeyondRank, index.value, base::dbg(sizes), axis);
    joined.push_back(sizes[axis]);
  }
  out[axis] = ir_common::fold_sym_exprs(ir_common::SymOp::Add, joined);
  return SymSizeLists{std::move(out)};
}

// As the concrete rule: the index tensors broadcast together and replace the axes they index,
// in place when they stand side by side, at the front otherwise.
base::Result<SymSizeLists> sym_advanced_index(
    const std::optional<std::vector<std::optional<ir_common::TensorIndex>>>& indices,
    SymInputs inputs, const ir_common::TensorLookup& lookup) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymSizeList& x = inputs[0];
  if (!indices) return SymSizeLists{x};
  SymSizeLists index_shapes;
  SymSizeList kept;
  std::size_t absent_before_first = 0;
  bool separated = false;
  for (std::size_t j = 0; j < indices->size(); ++j) {
    const std::optional<ir_common::TensorIndex>& entry = (*indices)[j];
    if (entry) {
      SymSizeList sizes = NPU_TRY(sym_sizes_of_tensor(lookup, *entry));
      if (!index_shapes.empty() && j > 0 && !(*indices)[j - 1]) separated = true;
      index_shapes.push_back(std::move(sizes));
    } else {
      if (j >= x.size()) NPU_BAIL(messages::kTooManyIndices, indices->size(), x.size());
      kept.push_back(x[j]);
      if (index_shapes.empty()) ++absent_before_first;
    }
  }
  if (indices->size() > x.size()) NPU_BAIL(messages::kTooManyIndices, indices->size(), x.size());
  kept.insert(kept.end(), x.begin() + static_cast<std::ptrdiff_t>(indices->size()), x.end());
  auto broadcast = ir_common::broadcast_all_sym(index_shapes);
  if (!broadcast) NPU_BAIL(messages::kIncompatibleIndexShapes, base::dbg(index_shapes));
  const std::size_t at = separated ? 0 : absent_before_first;
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), broadcast->begin(), broadcast->end());
  return SymSizeLists{std::move(kept)};
}

base::Result<SymSizeLists> sym_sizes_of_input(std::size_t which, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 2));
  return SymSizeLists{inputs[which]};
}

// The concrete rule runs over a map holding, under the same indices, a plain tensor of each
// constant size list: the operator's inputs and the tensors its attributes name.
base::Result<SymSizeLists> concrete_rule_on_constants(const Aten& aten,
                                                      std::span<const ir_common::TensorIndex> inputs,
                                                      const ir_common::TensorLookup& lookup) {
  std::vector<ir_common::TensorIndex> operands(inputs.begin(), inputs.end());
  for (const ir_common::TensorIndex& index : aten.attr()) operands.push_back(index);
  ir_common::TensorLikeMap constants;
  for (ir_common::TensorIndex index : operands) {
    const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(index));
    auto sym_sizes = ir_common::to_sym_sizes(tensor->shape);
    std::optional<SizeList> sizes;
    if (sym_sizes) sizes = constant_sizes(*sym_sizes);
    if (!sizes) NPU_BAIL(messages::kNotYetImplemented, base::dbg(aten));
    constants.inner.map.insert_or_assign(
        index, ir_common::TensorLike::from_sizes(std::move(*sizes), tensor->element_type));
  }
  return to_const_size_lists(NPU_TRY(aten.infer_output_shapes(inputs, constants)));
}

}  // namespace npu::aten::infer
