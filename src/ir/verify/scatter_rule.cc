// The Scatter rule, shared by ScatterKernel, and the kernels' raw 32-bit index check: update
// slices written into a table along an axis at the positions an index tensor names.
#include <fmt/format.h>

#include <vector>

#include "base/check.h"
#include "base/debug.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/shape_answers.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace scatter_msg = verify_messages;

// Works from cheap checks to the shape comparison: layout kinds, index type, element types, axis
// range, table against output, then the sizes the updates must have. The first broken rule ends
// the call, so the order decides which report a tensor with several problems gets.
base::Status verify_scatter(const ir_common::TensorLookup& tensors, ir_common::TensorIndex table,
                            ir_common::TensorIndex updates, ir_common::TensorIndex indices,
                            ir_common::TensorIndex output, std::uint64_t axis) {
  // The unchecked get_if dereferences further down depend on this loop having proved table,
  // indices and output unlabelled. The updates are left out because their sizes are read through
  // answer_sizes, which takes other shape kinds too.
  for (const auto& [index, text] :
       {std::pair{table, scatter_msg::kScatterTableUnlabeled},
        std::pair{indices, scatter_msg::kGatherIndicesUnlabeled},
        std::pair{output, scatter_msg::kGatherOutputUnlabeled}}) {
    const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
    if (tensor->shape.get_if<ir_common::UnlabeledShape>() == nullptr) {
      return base::condition_failed(text);
    }
  }
  const ir_common::TensorLike* ids = NPU_TRY(tensors.try_get(indices));
  const ir_common::ElementKind id_kind = ids->element_type.kind();
  if (id_kind != ir_common::ElementKind::RawInt32 && id_kind != ir_common::ElementKind::RawInt64) {
    return base::make_error(std::string(scatter_msg::kScatterIndexType));
  }
  NPU_TRY(verify_same_element_type(tensors, table, output));
  NPU_TRY(verify_same_element_type(tensors, updates, output));
  const ir_common::TensorLike* tab = NPU_TRY(tensors.try_get(table));
  const std::vector<std::uint64_t>& t = tab->shape.get_if<ir_common::UnlabeledShape>()->sizes;
  if (axis >= t.size()) return base::make_error(std::string(scatter_msg::kScatterAxis));
  // Despite the name this compares whole padded size lists, so the output must match the table on
  // every axis, not just in rank.
  NPU_TRY(verify_same_ndim(tensors, table, output));
  const ir_common::TensorLike* upd = NPU_TRY(tensors.try_get(updates));
  const std::vector<std::uint64_t> u = NPU_TRY(answer_sizes(updates, upd->shape));
  tab = NPU_TRY(tensors.try_get(table));
  ids = NPU_TRY(tensors.try_get(indices));
  const std::vector<std::uint64_t>& tsizes = tab->shape.get_if<ir_common::UnlabeledShape>()->sizes;
  const std::vector<std::uint64_t>& x = ids->shape.get_if<ir_common::UnlabeledShape>()->sizes;
  // The indices' sizes take the place of the scattered axis: table [5, 7, 3], indices [2, 4] and
  // axis 1 expect updates of [5, 2, 4, 3]. Indices without axes simply drop it, giving [5, 3]. The
  // iterator arithmetic needs axis to be below the table's rank, which was checked above.
  std::vector<std::uint64_t> expected(tsizes.begin(), tsizes.begin() + static_cast<std::ptrdiff_t>(axis));
  expected.insert(expected.end(), x.begin(), x.end());
  expected.insert(expected.end(), tsizes.begin() + static_cast<std::ptrdiff_t>(axis) + 1, tsizes.end());
  if (u == expected) return {};
  return base::make_error(fmt::format(fmt::runtime(scatter_msg::kScatterUpdates), base::dbg(u),
                                      base::dbg(expected)));
}

// Narrower than verify_scatter, which also accepts RawInt64 indices.
base::Status verify_raw_int32_indices(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex indices) {
  const ir_common::TensorLike* ids = NPU_TRY(tensors.try_get(indices));
  if (ids->element_type.is_raw_int32()) return {};
  return base::condition_failed(scatter_msg::kKernelRawIndices);
}

}  // namespace npu::ir
