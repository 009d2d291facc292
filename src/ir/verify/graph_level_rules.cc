/*
 * Checks operators that pass data through, view memory, carry a nested graph or need matching
 * quantisation, giving an empty Status on success and otherwise the first failure's report. Outer
 * operands are resolved through the caller's lookup and a nested graph's operands through that
 * graph's own tensors, so the two sets of indices must not be mixed. The nested-graph checks
 * settle operand counts before they compare operands, because later steps rely on those counts. No
 * operator, graph or tensor is changed, and the view check alone reads the global configuration.
 */
#include "ir/verify/graph_level_rules.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "ir/graph/graph.h"
#include "ir/verify/descriptors.h"
#include "ir/verify/messages.h"
#include "ir/verify/rule_error.h"
#include "ir/verify/shape_answers.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;
using ir_common::TensorLike;
namespace msg = verify_messages;

// Operand counts of a kind with a nested graph against the graph's own lists.
base::Status check_nested_counts(std::size_t inputs, std::size_t outputs, const Graph& inner) {
  // Callers that pair operands by position depend on this test: without it a longer outer list
  // would index past the end of the inner one.
  if (inputs != inner.inputs.size()) {
    return base::equality_failed("", msg::kInputsLen, inputs, msg::kInnerInputsLen,
                                 inner.inputs.size());
  }
  if (outputs != inner.outputs.size()) {
    return base::equality_failed("", msg::kOutputsLen, outputs, msg::kInnerOutputsLen,
                                 inner.outputs.size());
  }
  return {};
}

// Compares one outer operand with its inner counterpart. The same index value can name different
// tensors on the two sides, so each index goes to its own lookup.
base::Status check_sub_graph_pair(const ir_common::TensorLookup& tensors, TensorIndex outer_index,
                                  const Graph& inner, TensorIndex inner_index) {
  const TensorLike* outer = NPU_TRY(tensors.try_get(outer_index));
  const TensorLike* nested = NPU_TRY(inner.tensors.try_get(inner_index));
  // Shape is compared before element type, so a pair that differs in both is reported for its
  // shape.
  if (outer->shape != nested->shape) {
    return base::equality_failed(msg::kSubGraphShapeSentence, msg::kSubGraphOuterShape,
                                 outer->shape, msg::kSubGraphInnerShape, nested->shape);
  }
  if (outer->element_type != nested->element_type) {
    return base::equality_failed(msg::kSubGraphTypeSentence, msg::kSubGraphOuterType,
                                 outer->element_type, msg::kSubGraphInnerType,
                                 nested->element_type);
  }
  return {};
}

// Whether `n` operands split into non-zero chunks of the inner graph's `m`.
bool is_chunked(std::size_t n, std::size_t m) { return n != 0 && m != 0 && n % m == 0; }

}  // namespace

base::Status verify_noop(const ir_common::TensorLookup& tensors, const kind::Noop& op) {
  NPU_TRY(verify_same_element_type(tensors, op.input, op.output));
  const TensorLike* input = NPU_TRY(tensors.try_get(op.input));
  const TensorLike* output = NPU_TRY(tensors.try_get(op.output));
  if (input->shape == output->shape) return {};
  // The element types have already matched here, so the report is about shapes alone.
  return rule_error(msg::kNoopShape, input->shape, output->shape);
}

base::Status verify_reshape(const ir_common::TensorLookup& tensors, const kind::Reshape& op) {
  NPU_TRY(verify_same_element_type(tensors, op.input, op.output));
  const TensorLike* input = NPU_TRY(tensors.try_get(op.input));
  const TensorLike* output = NPU_TRY(tensors.try_get(op.output));
  // Only the totals matter: sizes [2, 6] and [3, 4] both count 12 and pass. A count that cannot be
  // given ends the check with its own report, before any comparison.
  const std::uint64_t in_count = NPU_TRY(answer_num_elements(op.input, input->shape));
  const std::uint64_t out_count = NPU_TRY(answer_num_elements(op.output, output->shape));
  if (in_count == out_count) return {};
  return rule_error(msg::kReshapeShape, base::dbg(input->shape), base::dbg(output->shape));
}

base::Status verify_view(const kind::View& op) {
  // The bulk size is read from the global configuration on each call, so the same view can pass
  // for one target and fail for another. The zero test protects the modulo below.
  const std::uint32_t bulk = config::global_config().size_dram_bulk;
  if (bulk == 0) return rule_error(msg::kViewZeroBulk, op.offset_in_bytes);
  // With a bulk of 256, an offset of 512 leaves 0 and passes, while 300 leaves 44 and is reported
  // with that remainder.
  const std::uint64_t remainder = op.offset_in_bytes % bulk;
  if (remainder == 0) return {};
  return base::equality_failed("", msg::kViewRemainder, remainder, "0", std::uint64_t{0});
}

base::Status verify_sub_graph(const ir_common::TensorLookup& tensors, const kind::SubGraph& op) {
  const Graph& inner = *op.inner;
  // Equal counts make inner.inputs[i] and inner.outputs[j] valid for every position the loops
  // visit.
  NPU_TRY(check_nested_counts(op.inputs.size(), op.outputs.size(), inner));
  for (std::size_t i = 0; i < op.inputs.size(); ++i) {
    NPU_TRY(check_sub_graph_pair(tensors, op.inputs[i], inner, inner.inputs[i]));
  }
  for (std::size_t j = 0; j < op.outputs.size(); ++j) {
    NPU_TRY(check_sub_graph_pair(tensors, op.outputs[j], inner, inner.outputs[j]));
  }
  return {};
}

// Works from counts to contents: divisibility, then the quotient against repeat_count, then each
// chunk against the inner graph. With two inner inputs, one inner output and a repeat_count of 3,
// the operator needs six inputs and three outputs.
base::Status verify_repeat(const ir_common::TensorLookup& tensors, const kind::Repeat& op) {
  const Graph& inner = *op.inner;
  const std::size_t chunk_in = inner.inputs.size();
  const std::size_t chunk_out = inner.outputs.size();
  // Divisibility comes first so that the division below is exact and has no zero divisor.
  if (!is_chunked(op.inputs.size(), chunk_in)) {
    return rule_error(msg::kRepeatInputMultiple, op.inputs.size(), chunk_in);
  }
  if (!is_chunked(op.outputs.size(), chunk_out)) {
    return rule_error(msg::kRepeatOutputMultiple, op.outputs.size(), chunk_out);
  }
  const std::uint64_t in_quotient = op.inputs.size() / chunk_in;
  // Together with divisibility this makes repeat_count times chunk_in equal the input count, which
  // keeps the spans below inside the list. A repeat_count of 0 fails here, since the quotient is
  // at least 1.
  if (in_quotient != op.repeat_count) {
    return base::equality_failed("", msg::kRepeatInputQuotient, in_quotient, msg::kRepeatCount,
                                 op.repeat_count);
  }
  const std::uint64_t out_quotient = op.outputs.size() / chunk_out;
  if (out_quotient != op.repeat_count) {
    return base::equality_failed("", msg::kRepeatOutputQuotient, out_quotient, msg::kRepeatCount,
                                 op.repeat_count);
  }
  // The inner tensors are looked up once, inputs then outputs, and reused for each repetition. A
  // missing inner tensor is therefore reported before any outer operand is read.
  std::vector<const TensorLike*> reference;
  reference.reserve(chunk_in + chunk_out);
  for (const auto* list : {&inner.inputs, &inner.outputs}) {
    for (const TensorIndex index : *list) reference.push_back(NPU_TRY(inner.tensors.try_get(index)));
  }
  for (std::uint64_t k = 0; k < op.repeat_count; ++k) {
    // Repetition k owns the inputs from k * chunk_in onwards: with two inner inputs, k = 1 covers
    // positions 2 and 3.
    const std::span<const TensorIndex> ins(op.inputs.data() + k * chunk_in, chunk_in);
    const std::span<const TensorIndex> outs(op.outputs.data() + k * chunk_out, chunk_out);
    // The position restarts for each repetition and runs on from inputs into outputs, matching the
    // order in which reference was filled. Changing one order without the other would compare
    // unrelated tensors.
    std::size_t position = 0;
    for (const std::span<const TensorIndex> chunk : {ins, outs}) {
      for (const TensorIndex index : chunk) {
        const TensorLike* tensor = NPU_TRY(tensors.try_get(index));
        const TensorLike* expected = reference[position++];
        if (tensor->shape != expected->shape) {
          return base::equality_failed("", msg::kRepeatShape, tensor->shape,
                                       msg::kRepeatReferenceShape, expected->shape);
        }
        if (tensor->element_type != expected->element_type) {
          return base::equality_failed("", msg::kRepeatType, tensor->element_type,
                                       msg::kRepeatReferenceType, expected->element_type);
        }
      }
    }
  }
  return {};
}

base::Status verify_repeated_contraction(const ir_common::TensorLookup& tensors,
                                         const kind::RepeatedContraction& op) {
  const Graph& inner = *op.inner;
  if (op.inputs.size() < 2) return base::condition_failed(msg::kContractionInputCount);
  if (inner.inputs.size() != 2) {
    return base::equality_failed("", msg::kInnerInputsLen, inner.inputs.size(), "2",
                                 std::size_t{2});
  }
  if (inner.outputs.size() != 1) {
    return base::equality_failed("", msg::kInnerOutputsLen, inner.outputs.size(), "1",
                                 std::size_t{1});
  }
  // A failed comparison and a negative answer are kept apart: NPU_TRY returns the error's own
  // report, while a plain false falls through to the descriptor message.
  if (NPU_TRY(all_same_descriptor(tensors, op.inputs, op.output, inner))) return {};
  return base::condition_failed(msg::kContractionDescriptors);
}

base::Status verify_repeat_over_split(const ir_common::TensorLookup& tensors,
                                      const kind::RepeatOverSplit& op) {
  // Only the counts are compared with the inner graph; shapes and element types are not matched
  // against it here.
  NPU_TRY(check_nested_counts(op.inputs.size(), op.outputs.size(), *op.inner));
  for (const auto* list : {&op.inputs, &op.outputs}) {
    for (const TensorIndex index : *list) {
      const TensorLike* tensor = NPU_TRY(tensors.try_get(index));
      // Either kind is enough, so strided and split operands may be mixed in one operator.
      if (tensor->shape.get_if<ir_common::StridedShape>() == nullptr &&
          tensor->shape.get_if<ir_common::SplitShape>() == nullptr) {
        return base::condition_failed(msg::kSplitOperand);
      }
    }
  }
  return {};
}

base::Status verify_conv2d_quantization(const ir_common::TensorLookup& tensors,
                                        const kind::Conv2d& op) {
  // The counts are compared before the full quantisation rule, so unequal lists get their own
  // message. The filter is looked up first, then the bias, and the input only once the counts
  // agree.
  const std::size_t filter_scales = NPU_TRY(tensors.try_get(op.filter))->element_type.scales().size();
  const std::size_t bias_scales = NPU_TRY(tensors.try_get(op.bias))->element_type.scales().size();
  if (filter_scales != bias_scales) return base::make_error(std::string(msg::kConvScaleCounts));
  const TensorLike* input = NPU_TRY(tensors.try_get(op.input));
  const TensorLike* filter = NPU_TRY(tensors.try_get(op.filter));
  const TensorLike* bias = NPU_TRY(tensors.try_get(op.bias));
  return verify_conv_quantization(input->element_type, filter->element_type, bias->element_type);
}

}  // namespace npu::ir
