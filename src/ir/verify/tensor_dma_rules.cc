/*
 * Decides whether the operands of an index-driven transfer fit together. The gather and scatter
 * entries look their tensors up, compare element types and reduce the operands to axes, and both
 * finish in verify_indirect_dma, which holds the rules common to the two directions. Gather hands
 * over the input's own axes and asks for the tail check; scatter first proves that the split table
 * lies within the table, then hands over the split table's axes without that check. The first
 * failure is returned at once, so the order of the tests decides which report a caller sees.
 */
#include "ir/verify/tensor_dma_rules.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/check.h"
#include "base/debug.h"
#include "ir/ops/gathered_axes.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/shapes/unlowered_axes.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::ElementKind;
using ir_common::StridedShape;
using ir_common::TagSize;
using ir_common::TagSizeStride;
namespace msg = verify_messages;

base::ErrorReport dma_error(std::string_view text) { return base::make_error(std::string(text)); }

// The split table against the table, axis by axis: tag, stride, then size.
base::Status check_split_table_axes(const StridedShape& table_shape,
                                    const StridedShape& split_table_shape) {
  // The counts are compared first because the loop below indexes both lists up to the table's
  // count; a shorter split list would be read past its end.
  if (table_shape.axes.size() != split_table_shape.axes.size()) {
    return base::make_error(fmt::format(fmt::runtime(msg::kDmaSplitAxisCount),
                                        split_table_shape.axes.size(), table_shape.axes.size()));
  }
  for (std::size_t i = 0; i < table_shape.axes.size(); ++i) {
    const TagSizeStride& axis = table_shape.axes[i];
    const TagSizeStride& split_axis = split_table_shape.axes[i];
    if (axis.tag != split_axis.tag) {
      return base::equality_failed("", msg::kDmaAxisTag, axis.tag, msg::kDmaSplitAxisTag,
                                   split_axis.tag);
    }
    if (axis.stride != split_axis.stride) {
      return base::equality_failed("", msg::kDmaAxisStride, axis.stride, msg::kDmaSplitAxisStride,
                                   split_axis.stride);
    }
    // Tag and stride have to be equal, but the size may shrink: against a table axis of 8, a split
    // axis of 6 passes and one of 10 is refused.
    if (axis.size < split_axis.size) return dma_error(msg::kDmaSplitAxisSize);
  }
  return {};
}

}  // namespace

base::Status verify_tensor_dma_gather(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex input, ir_common::TensorIndex indices,
                                      ir_common::TensorIndex output, std::uint64_t axis) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const ir_common::TensorLike* data = NPU_TRY(tensors.try_get(input));
  const ir_common::TensorLike* index = NPU_TRY(tensors.try_get(indices));
  const StridedShape data_shape = NPU_TRY(ir_common::to_original_strided(data->shape));
  const ir_common::TensorLike* values = NPU_TRY(tensors.try_get(output));
  return verify_indirect_dma(data_shape.axes, index->shape, values->shape, data->element_type,
                             index->element_type, axis, true);
}

base::Status verify_tensor_dma_scatter(const ir_common::TensorLookup& tensors,
                                       ir_common::TensorIndex table, ir_common::TensorIndex updates,
                                       ir_common::TensorIndex indices,
                                       ir_common::TensorIndex output,
                                       const StridedShape& split_table_shape, std::uint64_t axis) {
  NPU_TRY(verify_same_element_type(tensors, table, updates));
  NPU_TRY(verify_same_element_type(tensors, table, output));
  NPU_TRY(verify_same_ndim(tensors, table, output));
  const ir_common::TensorLike* data = NPU_TRY(tensors.try_get(table));
  const ir_common::TensorLike* index = NPU_TRY(tensors.try_get(indices));
  const StridedShape table_shape = NPU_TRY(ir_common::to_original_strided(data->shape));
  // Counted with checked arithmetic: a wrapped extent could pass the comparison.
  const std::uint64_t split_volume = NPU_TRY(ir_common::checked_volume(split_table_shape));
  if (split_volume > NPU_TRY(ir_common::checked_volume(table_shape))) {
    return dma_error(msg::kDmaSplitVolume);
  }
  // The volumes say nothing about single axes, so a split that passed above can still have a
  // foreign tag, a different stride or one axis too long.
  NPU_TRY(check_split_table_axes(table_shape, split_table_shape));
  const ir_common::TensorLike* values = NPU_TRY(tensors.try_get(updates));
  return verify_indirect_dma(split_table_shape.axes, index->shape, values->shape,
                             data->element_type, index->element_type, axis, false);
}

base::Status verify_indirect_dma(std::span<const TagSizeStride> data_axes,
                                 const ir_common::TensorShape& index_shape,
                                 const ir_common::TensorShape& values_shape,
                                 const ir_common::ElementType& data_type,
                                 const ir_common::ElementType& index_type, std::uint64_t axis,
                                 bool check_values_tail) {
  if (index_type.kind() != ElementKind::RawInt32) return dma_error(msg::kDmaIndexNotI32);
  // The 5- and 9-bit raw kinds have no bit width to test.
  if (data_type.kind() == ElementKind::RawInt5 || data_type.kind() == ElementKind::RawInt9) {
    return base::make_error(
        fmt::format(fmt::runtime(msg::kDmaNoBitWidth), base::debug_string(data_type)));
  }
  // The remainder picks out widths that are not whole bytes: 4 % 8 is 4 and is refused, 16 % 8 is
  // 0 and passes. The kinds without a width have to be turned away before this call.
  if (data_type.size_in_bits() % 8 != 0) return dma_error(msg::kDmaFourBitData);
  const StridedShape index_axes = NPU_TRY(ir_common::to_original_strided(index_shape));
  const ir_common::ProjectionShape* values = NPU_TRY(ir_common::as_projection(values_shape));

  // Strides play no part in the comparison that follows: both lists hold tag and size alone, so
  // that sizes can be matched by tag.
  const std::vector<TagSize> unlowered = NPU_TRY(gathered_axes(data_axes, axis, index_axes.axes));
  const std::vector<TagSize> lowered = NPU_TRY(ir_common::unlowered_axes(*values));
  // The first gathered axis with the same tag settles a lowered axis, and the break keeps later
  // ones of that tag out. The lowered size may be larger: with a gathered size of 6, a lowered 8
  // passes and a lowered 4 is refused. A lowered tag without a partner is not compared.
  for (const TagSize& l : lowered) {
    for (const TagSize& u : unlowered) {
      if (u.tag != l.tag) continue;
      if (l.size < u.size) {
        return base::make_error(fmt::format(fmt::runtime(msg::kDmaLoweredSmaller),
                                            base::debug_string(l), base::debug_string(u)));
      }
      break;
    }
  }

  if (!check_values_tail) return {};
  const std::vector<TagSizeStride>& tail = values->tail_shape.axes;
  // Has to come before back(), which needs at least one axis.
  if (tail.empty()) return dma_error(msg::kDmaValuesEmpty);
  if (tail.back().stride != 1) {
    return base::equality_failed("", msg::kDmaValuesTailStride, tail.back().stride, "1",
                                 std::int64_t{1});
  }
  return {};
}

}  // namespace npu::ir
