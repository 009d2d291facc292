/*
 * Runs one operator through the checks shared by many kinds, through the rule of its own kind, and
 * through a closing check for convolutions. verify_operator_kind is the entry and fixes that
 * order; KindRules is the visitor that sends the held kind to its rule, mostly by unpacking the
 * operator's fields into a call. The tensors are reached through the lookup by index, and nothing
 * is changed on the way. The first report that comes back ends the run, so later steps can rely on
 * what earlier ones have proved.
 */
#include "ir/verify/verify_operator.h"

#include <fmt/format.h>

#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/ops/kind_in.h"
#include "ir/verify/command_rules.h"
#include "ir/verify/custom_operator_rules.h"
#include "ir/verify/graph_level_rules.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/low_level_copy_rules.h"
#include "ir/verify/low_level_cut_rules.h"
#include "ir/verify/low_level_join_rules.h"
#include "ir/verify/lowering_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/repartition_rules.h"
#include "ir/verify/shared_checks.h"
#include "ir/verify/tensor_dma_rules.h"
#include "ir/verify/tensor_unit_rules.h"
#include "ir/verify/verify_primitive.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/shape_queries.h"
#include "tu/dma/dma_command.h"

namespace npu::ir {

namespace {

using ir_common::MemoryKind;
using ir_common::TensorIndex;
using ir_common::TensorShape;

// Kinds whose branch adds no rule to the pre-checks.
template <class K>
inline constexpr bool kNothingToCheck =
    kind_in<K, kind::LowLevelVectorOps, kind::LowLevelVePassOps, kind::ScheduledSubGraph,
            kind::BcqConv, kind::BcqLinear>;

// The per-kind branch. A kind is either given its rules here or checks nothing; a kind that is
// neither does not compile.
struct KindRules {
  // Held by reference: the visitor is built for a single std::visit call and must not outlive the
  // lookup.
  const ir_common::TensorLookup& tensors;

  base::Status operator()(const kind::Bridge& k) const {
    return verify_same_element_type(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::LowLevelReshape& k) const {
    return verify_same_element_type(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::Cast& k) const {
    return verify_same_ndim(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::Primitive& k) const {
    return verify_primitive(tensors, k.inputs, k.output, *k.inner);
  }
  // Two rules in sequence: the dimension counts are compared once the element types have been
  // found equal.
  base::Status operator()(const kind::DmaCommandDramToSpm& k) const {
    NPU_TRY(verify_same_element_type(tensors, k.input, k.output));
    return verify_same_ndim(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::Noop& k) const { return verify_noop(tensors, k); }
  base::Status operator()(const kind::Reshape& k) const { return verify_reshape(tensors, k); }
  // Gets no lookup, so the rule can judge the operator's own fields but not its tensors.
  base::Status operator()(const kind::View& k) const { return verify_view(k); }
  base::Status operator()(const kind::SubGraph& k) const { return verify_sub_graph(tensors, k); }
  base::Status operator()(const kind::Repeat& k) const { return verify_repeat(tensors, k); }
  base::Status operator()(const kind::RepeatedContraction& k) const {
    return verify_repeated_contraction(tensors, k);
  }
  base::Status operator()(const kind::RepeatOverSplit& k) const {
    return verify_repeat_over_split(tensors, k);
  }
  base::Status operator()(const kind::Aten& k) const { return verify_aten(tensors, k); }
  base::Status operator()(const kind::TensorKernel& k) const {
    return verify_tensor_kernel(tensors, k);
  }
  base::Status operator()(const kind::TacticKernel& k) const {
    return verify_tactic_kernel(tensors, k);
  }
  base::Status operator()(const kind::LowLevelTuContraction& k) const {
    return verify_low_level_tu_contraction(tensors, k);
  }
  // The units are checked against their own model, so no lookup is handed on.
  base::Status operator()(const kind::LowLevelTuOps& k) const { return verify_low_level_tu_ops(k); }
  base::Status operator()(const kind::LowLevelBinaryOp& k) const {
    return verify_low_level_binary_op(tensors, k);
  }
  base::Status operator()(const kind::CorvaneCommand& k) const {
    return verify_corvane_command(tensors, k.inner.get(), k.context.get(), k.outputs.get());
  }
  // By the time the visit arrives here, input_buffer_types has already succeeded for this kind,
  // because verify_operator_kind calls it first.
  base::Status operator()(const kind::CorvaneCommandSpec& k) const {
    return verify_corvane_command_spec(tensors, k.trf_mode, k.inner.get());
  }
  // The quantisation step; the output-shape tail follows the branch.
  base::Status operator()(const kind::Conv2d& k) const {
    return verify_conv2d_quantization(tensors, k);
  }
  base::Status operator()(const kind::ModelRewriter& k) const {
    return verify_model_rewriter(tensors, k.inputs, k.output, *k.inner);
  }
  base::Status operator()(const kind::ModelCompression& k) const {
    return verify_model_compression(tensors, k.inputs, k.output, *k.inner);
  }
  base::Status operator()(const kind::LowLevelTypecast& k) const {
    return verify_low_level_typecast(tensors, k);
  }
  // Shares its rule with LowLevelRestride below; a change to verify_restride affects both kinds.
  base::Status operator()(const kind::TacticRestride& k) const {
    return verify_restride(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::LowLevelRestride& k) const {
    return verify_restride(tensors, k.input, k.output);
  }
  // Input and output go to the same shape rule as for ClusterSync, while SyncCommand has a rule of
  // its own.
  base::Status operator()(const kind::SyncSpmTensor& k) const {
    return verify_sync_shapes(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::ClusterSync& k) const {
    return verify_sync_shapes(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::SyncCommand& k) const {
    return verify_sync_command(tensors, k);
  }
  base::Status operator()(const kind::TensorDmaIdentityUsingSramAndScratchPad& k) const {
    return verify_scratch_pad_copy(tensors, k);
  }
  base::Status operator()(const kind::LowLevelTailCrop& k) const {
    return verify_low_level_tail_crop(tensors, k);
  }
  base::Status operator()(const kind::LowLevelCustomBroadcast& k) const {
    return verify_low_level_custom_broadcast(tensors, k);
  }
  // Low-level cut, mask, pad, join and transpose kinds.
  base::Status operator()(const kind::LowLevelSlice& k) const {
    return verify_low_level_slice(tensors, k.input, k.output, k.axis);
  }
  base::Status operator()(const kind::LowLevelSplit& k) const {
    return verify_low_level_split(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::LowLevelTrim& k) const {
    return verify_low_level_trim(tensors, k.input, k.output, k.axis, k.valid_size);
  }
  base::Status operator()(const kind::LowLevelMask& k) const {
    return verify_low_level_mask(tensors, k.input, k.output, k.ranges_per_cluster);
  }
  base::Status operator()(const kind::LowLevelLastMask& k) const {
    return verify_low_level_last_mask(tensors, k.input, k.output, k.pad_info);
  }
  base::Status operator()(const kind::LowLevelConcatenation& k) const {
    return verify_low_level_concatenation(tensors, k.inputs, k.output, k.axis);
  }
  base::Status operator()(const kind::LowLevelJoin& k) const {
    return verify_low_level_join(tensors, k.inputs, k.output, k.axis);
  }
  base::Status operator()(const kind::LowLevelIntraPad& k) const {
    return verify_low_level_intra_pad(tensors, k.input, k.output, k.output_pad);
  }
  base::Status operator()(const kind::LowLevelTranspose2& k) const {
    return verify_low_level_transpose_2(tensors, k.input, k.output, k.input_slice, k.output_slice,
                                        k.broadcast_axes);
  }
  base::Status operator()(const kind::Lower& k) const {
    return verify_lower(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::Unlower& k) const {
    return verify_unlower(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::LowLevelLower& k) const {
    return verify_low_level_lower(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::LowLevelUnlower& k) const {
    return verify_low_level_unlower(tensors, k.input, k.output, k.limits);
  }
  // Follows the rule of LowLevelUnlower, but passes an empty value for the limits because none are
  // taken from this command.
  base::Status operator()(const kind::DmaCommandSramToSpm& k) const {
    return verify_low_level_unlower(tensors, k.input, k.output, {});
  }
  base::Status operator()(const kind::AlignedRepartition& k) const {
    return verify_aligned_repartition(tensors, k.input, k.output);
  }
  base::Status operator()(const kind::SingleDimRepartition& k) const {
    return verify_single_dim_repartition(tensors, k.input, k.output, k.axis, k.original_axis_size);
  }
  base::Status operator()(const kind::HaloExchange& k) const {
    return verify_halo_exchange(tensors, k.input, k.output, k.lowered_slide, k.original_axis_size);
  }
  base::Status operator()(const kind::TensorDmaGather& k) const {
    return verify_tensor_dma_gather(tensors, k.input, k.indices, k.output, k.axis);
  }
  // The operands are looked up in order (input, a present shared output, output) before the
  // command is checked against them.
  base::Status operator()(const kind::DmaCommand& k) const {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(k.input));
    // Stays null when the command has no shared output. That is why check takes this operand as a
    // pointer and the other two as references.
    const ir_common::TensorLike* shared_output = nullptr;
    if (k.shared_output) shared_output = NPU_TRY(tensors.try_get(*k.shared_output));
    const ir_common::TensorLike* output = NPU_TRY(tensors.try_get(k.output));
    return k.inner->check(*input, shared_output, *output);
  }
  // Same rule and same operands as TensorDmaGather, so the two kinds accept and refuse the same
  // tensors.
  base::Status operator()(const kind::DmaCommandGather& k) const {
    return verify_tensor_dma_gather(tensors, k.input, k.indices, k.output, k.axis);
  }
  base::Status operator()(const kind::TensorDmaScatter& k) const {
    return verify_tensor_dma_scatter(tensors, k.table, k.updates, k.indices, k.output,
                                     k.split_table_shape, k.axis);
  }
  base::Status operator()(const kind::DmaCommandScatter& k) const {
    return verify_tensor_dma_scatter(tensors, k.table, k.updates, k.indices, k.output,
                                     k.split_table_shape, k.axis);
  }
  base::Status operator()(const kind::Concatenation& k) const {
    return verify_concatenation(tensors, k.inputs, k.output, k.axis.inner);
  }
  base::Status operator()(const kind::Coalesce& k) const {
    return verify_coalesce(tensors, k.inputs, k.output, k.offset, k.safe);
  }
  base::Status operator()(const kind::Slice& k) const {
    return verify_slice(tensors, k.input, k.output, k.offset, k.steps);
  }
  base::Status operator()(const kind::Gather& k) const {
    return verify_gather(tensors, k.input, k.indices, k.output, k.axis, k.sparsity);
  }
  // The kernel form is stricter than Gather: the indices must pass the raw i32 test before the
  // common rule runs. The sparsity comes from tensor_sparsity here, not from a field named
  // sparsity.
  base::Status operator()(const kind::GatherKernel& k) const {
    NPU_TRY(verify_raw_int32_indices(tensors, k.indices));
    return verify_gather(tensors, k.input, k.indices, k.output, k.axis, k.tensor_sparsity);
  }
  base::Status operator()(const kind::Scatter& k) const {
    return verify_scatter(tensors, k.table, k.updates, k.indices, k.output, k.axis);
  }
  // As with GatherKernel, the test of the index type comes first, and the rest is the plain
  // Scatter rule.
  base::Status operator()(const kind::ScatterKernel& k) const {
    NPU_TRY(verify_raw_int32_indices(tensors, k.indices));
    return verify_scatter(tensors, k.table, k.updates, k.indices, k.output, k.axis);
  }
  base::Status operator()(const kind::Einsum& k) const {
    return verify_einsum(tensors, k.inputs, k.output, k.input_equations, k.output_equation,
                         k.bias_opt, k.bias_equation);
  }
  // The rank and quantisation steps; the output-shape tail follows the branch.
  base::Status operator()(const kind::Conv& k) const {
    // Only the lengths of the padding, stride and dilation lists are passed on, not their values.
    return verify_conv(tensors, k.input, k.filter, k.bias, k.general_padding.size(),
                       k.general_stride.size(), k.general_dilation.size());
  }
  base::Status operator()(const kind::Unpack& k) const {
    return verify_unpack(tensors, k.input, k.output);
  }
  // The constraint keeps this from becoming a catch-all: a kind outside kNothingToCheck finds no
  // overload, and std::visit fails to build. If a listed kind is also given an overload above,
  // that one wins, since a non-template is preferred over an equally good template.
  template <class K>
  requires kNothingToCheck<K> base::Status operator()(const K&) const {
    return {};
  }
};

// Four shape forms count as lowered; others, such as labeled and unlabeled shapes, do not. A new
// lowered form has to be added here, or low-level operators that hold it outside DRAM and SPM will
// be refused.
bool is_lowered(const TensorShape& shape) {
  return shape.get_if<ir_common::ProjectionShape>() != nullptr ||
         shape.get_if<ir_common::BufferShape>() != nullptr ||
         shape.get_if<ir_common::MultiShape>() != nullptr ||
         shape.get_if<ir_common::SplitShape>() != nullptr;
}

using IndexSet = std::unordered_set<TensorIndex>;

// Operands held in DRAM or SPM may keep unlowered shapes.
base::Result<IndexSet> dram_and_spm_operands(const OperatorKind& op_kind) {
  const OperatorKind::BufferTypeMap inputs = NPU_TRY(op_kind.input_buffer_types());
  const OperatorKind::BufferTypeMap outputs = NPU_TRY(op_kind.output_buffer_types());
  IndexSet exempt;
  // Both maps feed one set, so an index is exempt as soon as either side places it in DRAM or SPM.
  // Walking over pointers avoids copying the maps.
  for (const auto* map : {&inputs, &outputs}) {
    for (const auto& [index, memory] : *map) {
      if (memory == MemoryKind::Dram || memory == MemoryKind::Spm) exempt.insert(index);
    }
  }
  return exempt;
}

// Applied to low-level kinds alone. The exempt set is formed before the operands are walked, so a
// failure to work out the memory kinds is reported ahead of an unlowered shape.
base::Status check_lowered_operands(const ir_common::TensorLookup& tensors,
                                    const OperatorKind& op_kind) {
  const IndexSet exempt = NPU_TRY(dram_and_spm_operands(op_kind));
  // Inputs are walked before outputs, and the braced list keeps both index lists alive for the
  // whole loop.
  for (const auto& list : {op_kind.inputs(), op_kind.outputs()}) {
    for (const TensorIndex index : list) {
      // An exempt operand is skipped before its lookup, so this step does not report it even when
      // the tensor is missing.
      if (exempt.contains(index)) continue;
      const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
      if (!is_lowered(tensor->shape)) {
        return base::make_error(std::string(verify_messages::kNotLowered));
      }
    }
  }
  return {};
}

// An output must not carry data of its own before the operator has run. This holds for low-level
// and other kinds alike; input buffers are not looked at.
base::Status check_empty_outputs(const ir_common::TensorLookup& tensors,
                                 const OperatorKind& op_kind) {
  for (const TensorIndex index : op_kind.outputs()) {
    const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
    // One stored byte is enough to be refused. The report prints the tensor, so its shape and type
    // can be read from the message.
    if (!tensor->buffer.as_bytes().empty()) {
      return base::make_error(fmt::format(fmt::runtime(verify_messages::kOutputNotEmpty),
                                          ir_common::to_string(*tensor)));
    }
  }
  return {};
}

// Compares the sizes the output tensor holds with those worked out from the operator. An output
// that is not unlabeled is refused before the expected shape is computed.
base::Status check_conv_output(const ir_common::TensorLookup& tensors, const OperatorKind& op_kind,
                               const kind::Conv& conv) {
  const ir_common::TensorLike* output = NPU_TRY(tensors.try_get(conv.output));
  const ir_common::UnlabeledShape* actual = NPU_TRY(ir_common::as_unlabeled(output->shape));
  const ir_common::UnlabeledShape expected = NPU_TRY(op_kind.conv_output_shape(tensors));
  // The lists must agree in length and in each position: [1, 8, 30, 30] against an expected [1, 8,
  // 32, 32] is refused, and the report shows both.
  if (actual->sizes == expected.sizes) return {};
  return base::make_error(fmt::format(fmt::runtime(verify_messages::kConvOutputShape),
                                      base::dbg(actual->sizes), base::dbg(expected.sizes)));
}

// The output is compared in its canonical form: a group axis folded into the
// channel axis.
base::Status check_conv2d_output(const ir_common::TensorLookup& tensors,
                                 const OperatorKind& op_kind, const kind::Conv2d& conv) {
  const ir_common::TensorLike* output = NPU_TRY(tensors.try_get(conv.output));
  const ir_common::LabeledShape* labeled = NPU_TRY(ir_common::as_labeled(output->shape));
  // Just the actual side is folded. The expected shape is compared as it is returned, so
  // conv2d_output_shape has to deliver the folded form for a match to be possible.
  const ir_common::LabeledShape actual = NPU_TRY(ir_common::into_implicit_groups_shape(*labeled));
  const ir_common::LabeledShape expected = NPU_TRY(op_kind.conv2d_output_shape(tensors));
  if (actual == expected) return {};
  return base::make_error(fmt::format(fmt::runtime(verify_messages::kConvOutputShape),
                                      ir_common::to_string(actual),
                                      ir_common::to_string(expected)));
}

// Called after the kind's own rule has passed, so the expected shape is worked out for a
// convolution whose ranks and quantisation were already accepted. get_if gives null for other
// kinds, and those pass without a lookup.
base::Status check_convolution_output(const ir_common::TensorLookup& tensors,
                                      const OperatorKind& op_kind) {
  if (const auto* conv = op_kind.get_if<kind::Conv>())
    return check_conv_output(tensors, op_kind, *conv);
  if (const auto* conv = op_kind.get_if<kind::Conv2d>()) {
    return check_conv2d_output(tensors, op_kind, *conv);
  }
  return {};
}

}  // namespace

// The steps build on each other: operand lists can be formed, low-level operands are lowered,
// outputs hold no bytes, the kind's rule holds, and the convolution output has the expected shape.
// Moving a step changes which report an operator with several broken rules gets, and may let a
// later step run on operands that were not yet checked.
base::Status verify_operator_kind(const ir_common::TensorLookup& tensors, const Operator& op) {
  const OperatorKind& op_kind = op.option;
  // Operators also come from stored containers: a spec around another kind has
  // no operand lists (its accessors stop), so its memory-kind report is the
  // answer before any list is formed.
  if (op_kind.is<kind::CorvaneCommandSpec>()) NPU_TRY(op_kind.input_buffer_types());
  // Kinds that are not low-level may hold labeled or unlabeled shapes, so they skip this check.
  if (op_kind.is_low_level()) NPU_TRY(check_lowered_operands(tensors, op_kind));
  NPU_TRY(check_empty_outputs(tensors, op_kind));
  // Visits the kind held by the operator. A kind from kNothingToCheck succeeds here and has been
  // tested by the steps above alone.
  NPU_TRY(std::visit(KindRules{tensors}, op_kind.value));
  return check_convolution_output(tensors, op_kind);
}

}  // namespace npu::ir
