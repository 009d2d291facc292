/*
 * Checks tensor-unit operators against the model they carry or against the shapes of their
 * operands. The contraction is compared in both directions: its table of axes is looked for in the
 * three operand shapes, then the axes found in those shapes are looked for in the table or among
 * the slidings. Both passes work on buffer shapes converted once at the start. The unit list needs
 * no tensors, and the binary operator needs nothing but its three shapes.
 */
#include "ir/verify/tensor_unit_rules.h"

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "ir/kernels/ein_ops.h"
#include "ir/ops/tactic/tu_contraction.h"
#include "ir/verify/axis_walks.h"
#include "ir/verify/debug_form_context.h"
#include "ir/verify/messages.h"
#include "ir/verify/rule_error.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/types/display.h"
#include "tu/compute/dpe_modes.h"
#include "tu/unit/tensor_unit.h"

namespace npu::ir {

namespace {

using ir_common::BufferShape;
using ir_common::TagSize;

// Hands back a shape of the caller's own, moved out of the optional. A tensor whose shape has no
// buffer form ends the rule here, before axes are compared.
base::Result<BufferShape> contraction_operand_shape(const ir_common::TensorLookup& tensors,
                                                    ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  std::optional<BufferShape> shape = ir_common::to_buffer_shape(tensor->shape);
  if (!shape) return rule_error(verify_messages::kNotBufferConvertible);
  return std::move(*shape);
}

// Every contraction axis appears in each operand that does not tile it.
base::Status check_contraction_axes_placed(const TuContraction& contraction,
                                           const BufferShape& input, const BufferShape& filter,
                                           const BufferShape& output) {
  for (const TuContractionAxis* axis : contraction.axes()) {
    // A tile flag excuses the axis from that operand, and a filter or weight tag excuses it from
    // the input alone. An axis of size 16 with just is_filter_tile set must be in both input and
    // output with size 16.
    if (!axis->is_input_tile && !axis->tag.is_filter_or_weight() &&
        !contains_tagged_axis(input, axis->tag, axis->size)) {
      return rule_error(verify_messages::kContractionAxisNotInInput, base::dbg(*axis));
    }
    if (!axis->is_filter_tile && !contains_tagged_axis(filter, axis->tag, axis->size)) {
      return rule_error(verify_messages::kContractionAxisNotInFilter, base::dbg(*axis));
    }
    if (!axis->is_contraction && !contains_tagged_axis(output, axis->tag, axis->size)) {
      return rule_error(verify_messages::kContractionAxisNotInOutput, base::dbg(*axis));
    }
    // With all three flags set, each test above was skipped, so this is the one place where such
    // an axis is refused.
    if (axis->is_input_tile && axis->is_filter_tile && axis->is_contraction) {
      return rule_error(verify_messages::kContractionAxisNowhere, base::dbg(*axis));
    }
  }
  return {};
}

// The axes of the shapes in order, each (tag, size) kept at its first occurrence.
std::vector<TagSize> distinct_shape_axes(std::initializer_list<const BufferShape*> shapes) {
  // The set answers whether a pair was met before, while the vector keeps the order, which decides
  // the axis reported first. From (A, 4), (B, 8) and then (B, 8), (A, 2) the result is (A, 4), (B,
  // 8), (A, 2).
  std::vector<TagSize> distinct;
  std::set<TagSize> seen;
  for (const BufferShape* shape : shapes) {
    for (const ir_common::TaggedShape* part : {&shape->cluster_shape, &shape->partitioning_shape,
                                               &shape->in_slice_shape, &shape->tail_shape}) {
      for (const TagSize& axis : part->inner) {
        if (seen.insert(axis).second) distinct.push_back(axis);
      }
    }
  }
  return distinct;
}

// Matches by tag alone, so a sliding covers its axis at whatever size a shape holds it.
bool names_a_sliding(const kind::SlidingList& slidings, const ir_common::AxisTag& tag) {
  for (const auto& sliding : slidings) {
    if (sliding.first == tag) return true;
  }
  return false;
}

// Needs tag and size to agree: a table axis (A, 4) does not cover a shape entry (A, 2).
bool in_contraction_table(const TuContraction& contraction, const TagSize& entry) {
  for (const TuContractionAxis* axis : contraction.axes()) {
    if (axis->tag == entry.tag && axis->size == entry.size) return true;
  }
  return false;
}

}  // namespace

base::Status verify_low_level_tu_contraction(const ir_common::TensorLookup& tensors,
                                             const kind::LowLevelTuContraction& op) {
  const TuContraction& contraction = op.inner.get();
  NPU_TRY(contraction.verify(op.acc_major_mode.get(), op.reduce_mode.get()));
  const BufferShape input = NPU_TRY(contraction_operand_shape(tensors, op.input));
  const BufferShape filter = NPU_TRY(contraction_operand_shape(tensors, op.filter));
  const BufferShape output = NPU_TRY(contraction_operand_shape(tensors, op.output));
  NPU_TRY(check_contraction_axes_placed(contraction, input, filter, output));
  // The reverse pass: it catches a shape axis that the contraction does not know, which the pass
  // over the table cannot see.
  for (const TagSize& entry : distinct_shape_axes({&input, &filter, &output})) {
    if (names_a_sliding(op.slidings, entry.tag) || in_contraction_table(contraction, entry)) {
      continue;
    }
    return rule_error(verify_messages::kShapeAxisNotInTable, ir_common::to_string(entry));
  }
  return {};
}

base::Status verify_low_level_tu_ops(const kind::LowLevelTuOps& op) {
  for (const auto& unit : op.inner) {
    base::Status checked = unit->check();
    // The failing status is moved into the wrapper, which also receives the full list and not just
    // the failing unit. An empty list passes.
    if (!checked) return wrap_with_debug_form(std::move(checked), op.inner);
  }
  return {};
}

base::Status verify_low_level_binary_op(const ir_common::TensorLookup& tensors,
                                        const kind::LowLevelBinaryOp& op) {
  const ir_common::TensorLike* lhs = NPU_TRY(tensors.try_get(op.lhs));
  const ir_common::TensorLike* rhs = NPU_TRY(tensors.try_get(op.rhs));
  const ir_common::TensorLike* output = NPU_TRY(tensors.try_get(op.output));
  // Two comparisons are enough, since lhs and output then agree through rhs. The lookups come
  // first, so a missing output is reported even when lhs and rhs already differ.
  if (lhs->shape == rhs->shape && rhs->shape == output->shape) return {};
  return rule_error(verify_messages::kBinaryOpShapes);
}

}  // namespace npu::ir
