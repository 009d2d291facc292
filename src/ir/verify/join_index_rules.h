#pragma once
// The rules of the operator kinds that join, cut, index and contract tensors, and of the layout
// change Unpack: one routine per kind, each in its own source. Each stops at its first broken
// rule, whose report is the result; tensors are read through the lookup at the step that needs
// them. Values read from outside (axes, offsets, steps, shape kinds, quantisation runs) that a
// rule cannot apply are refused with a report, never an index past a list or a stopped call.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/sparsity.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// Equal dimension counts, an axis below them, equal sizes off the axis, then the output's padded
// sizes against the first input's with the others' sizes on the axis added.
base::Status verify_concatenation(const ir_common::TensorLookup& tensors,
                                  const std::vector<ir_common::TensorIndex>& inputs,
                                  ir_common::TensorIndex output, std::uint8_t axis);
// Element types equal the output's, every offset's bytes a multiple of the DRAM bulk size, equal
// dimension counts, and when `safe` each piece inside the output.
base::Status verify_coalesce(const ir_common::TensorLookup& tensors,
                             const std::vector<ir_common::TensorIndex>& inputs,
                             ir_common::TensorIndex output,
                             const std::vector<std::uint64_t>& offset, bool safe);
// One offset and one step per axis, the slice inside the input, then the element-type and
// quantisation rules.
base::Status verify_slice(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                          ir_common::TensorIndex output, const std::vector<std::uint64_t>& offset,
                          const std::vector<std::int64_t>& steps);
// Unlabelled operands, the sparsity limits, then the output sizes: the input's with the axis
// replaced by the indices' sizes.
base::Status verify_gather(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                           ir_common::TensorIndex indices, ir_common::TensorIndex output,
                           std::uint64_t axis, const std::optional<ir_common::Sparsity>& sparsity);
// Unlabelled operands, raw integer indices, matching types and ranks, then the updates' sizes.
base::Status verify_scatter(const ir_common::TensorLookup& tensors, ir_common::TensorIndex table,
                            ir_common::TensorIndex updates, ir_common::TensorIndex indices,
                            ir_common::TensorIndex output, std::uint64_t axis);
// The raw 32-bit index check the gather and scatter kernels run before the gather or scatter rule.
base::Status verify_raw_int32_indices(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex indices);
// One equation per operand with as many letters as axes; with a bias, each bias scale equal to
// input scale times filter scale in single precision.
base::Status verify_einsum(const ir_common::TensorLookup& tensors,
                           const std::vector<ir_common::TensorIndex>& inputs,
                           ir_common::TensorIndex output,
                           const std::vector<std::string>& input_equations,
                           const std::string& output_equation,
                           const std::optional<ir_common::TensorIndex>& bias_opt,
                           const std::string& bias_equation);
// An unlabelled input of other than four axes, one padding, stride and dilation entry per spatial
// axis, as many filter as bias scales, then the shared convolution quantisation rule.
base::Status verify_conv(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                         ir_common::TensorIndex filter, ir_common::TensorIndex bias,
                         std::size_t padding_count, std::size_t stride_count,
                         std::size_t dilation_count);
// Equal element types, equal partitioning parts, the same in-slice-then-tail axes, and an
// output in-slice part at least as long as the input's.
base::Status verify_unpack(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                           ir_common::TensorIndex output);

}  // namespace npu::ir
