/*
 * Answers size queries by axis position, letting one predicate decide for both the plain and the
 * padded form. Because the two queries share that test, a shape whose padded last size would
 * overflow is refused for its plain sizes too. A refusal becomes an error carrying the tensor's
 * index and the name of its shape kind.
 */
#include "ir/verify/positional_sizes.h"

#include <fmt/format.h>

#include <limits>
#include <string>

#include "ir/verify/messages.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

bool has_positional_sizes(const ir_common::TensorShape& shape) {
  using namespace ir_common;
  if (shape.get_if<DynamicShape>() != nullptr || shape.get_if<MultiShape>() != nullptr ||
      shape.get_if<DynamicStridedShape>() != nullptr ||
      shape.get_if<BufferStridedShape>() != nullptr || shape.get_if<SplitShape>() != nullptr ||
      shape.is_wrapped_scalar()) {
    return false;
  }
  if (const auto* b = shape.get_if<BufferShape>()) {
    if (b->tail_shape_alignment == 0) return false;
    const std::vector<std::uint64_t> plain = ir_common::sizes(shape);
    // Aligning up can add as much as the alignment less one, so the last size must leave that
    // room: with alignment 64, a last size above the 64-bit maximum minus 63 is refused. Without
    // axes there is nothing to pad, and the empty test keeps back() from being reached.
    return plain.empty() ||
           plain.back() <= std::numeric_limits<std::uint64_t>::max() - (b->tail_shape_alignment - 1);
  }
  return true;
}

base::Result<std::vector<std::uint64_t>> positional_sizes(ir_common::TensorIndex index,
                                                          const ir_common::TensorShape& shape) {
  if (!has_positional_sizes(shape)) {
    return base::make_error(fmt::format(fmt::runtime(verify_messages::kNoPositionalSizes), index,
                                        shape.kind_name()));
  }
  return ir_common::sizes(shape);
}

base::Result<std::vector<std::uint64_t>> positional_padded_sizes(
    ir_common::TensorIndex index, const ir_common::TensorShape& shape) {
  if (!has_positional_sizes(shape)) {
    return base::make_error(fmt::format(fmt::runtime(verify_messages::kNoPositionalSizes), index,
                                        shape.kind_name()));
  }
  return ir_common::padded_sizes(shape);
}

}  // namespace npu::ir
