#pragma once
// The rules of the graph-level operator kinds: the identity kinds (Noop, Reshape), View, the
// kinds carrying a nested graph (SubGraph, Repeat, RepeatedContraction, RepeatOverSplit), Aten,
// the two kernel kinds and the quantisation step of Conv2d. Each stops at its first broken rule,
// whose report is the result; tensors are read through the lookup (an inner graph's through its
// own tensors), and a missing one is the lookup's report. The operators of an inner graph are not verified here.

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

// Equal element types, then equal shapes (display forms in the report).
base::Status verify_noop(const ir_common::TensorLookup& tensors, const kind::Noop& op);
// Equal element types, then equal element counts (a strided shape counts its sizes' product).
base::Status verify_reshape(const ir_common::TensorLookup& tensors, const kind::Reshape& op);
// The byte offset is a multiple of the target's DRAM bulk size; a bulk size of 0 is refused.
base::Status verify_view(const kind::View& op);
// Operand counts equal the inner graph's, then each operand's shape and element type equal its
// inner counterpart's, inputs before outputs.
base::Status verify_sub_graph(const ir_common::TensorLookup& tensors, const kind::SubGraph& op);
// The operands are repeat_count chunks of the inner graph's operands, each chunk's shapes and
// element types equal to the inner graph's.
base::Status verify_repeat(const ir_common::TensorLookup& tensors, const kind::Repeat& op);
// At least two inputs, an inner graph of two inputs and one output, and one descriptor for all.
base::Status verify_repeated_contraction(const ir_common::TensorLookup& tensors,
                                         const kind::RepeatedContraction& op);
// Operand counts equal the inner graph's, and every operand is strided or split.
base::Status verify_repeat_over_split(const ir_common::TensorLookup& tensors,
                                      const kind::RepeatOverSplit& op);
// As many bias as filter quantisation parameters, then the bias quantisation rule.
base::Status verify_conv2d_quantization(const ir_common::TensorLookup& tensors,
                                        const kind::Conv2d& op);
// ExpandCopy's own rule, then the inferred output sizes against the outputs' sizes: symbolic
// sizes when an operand has a dynamic strided shape, concrete ones otherwise (aten_rule.cc).
base::Status verify_aten(const ir_common::TensorLookup& tensors, const kind::Aten& op);
// The kernel against the operator's tensors (inputs in order, then the output, each looked up
// first), then the kernel's own check (tensor_kernel_rule.cc).
base::Status verify_tensor_kernel(const ir_common::TensorLookup& tensors,
                                  const kind::TensorKernel& op);
// The same for the tactic kernel's tensor kernel, then the tactic kernel's own check, which holds
// the tensor kernel's (tensor_kernel_rule.cc).
base::Status verify_tactic_kernel(const ir_common::TensorLookup& tensors,
                                  const kind::TacticKernel& op);

}  // namespace npu::ir
