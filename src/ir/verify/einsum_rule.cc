// The Einsum rule: one equation letter per operand axis, and a bias quantised at input scale
// times filter scale, compared in single precision.
#include <fmt/format.h>

#include <vector>

#include "base/debug.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace {

namespace einsum_msg = verify_messages;

// The single scale of a tensor's element type; refused for a quantised type with other than one
// parameter, which has none.
base::Result<double> single_scale_of(const ir_common::TensorLookup& tensors,
                                     ir_common::TensorIndex index) {
  // A type without quantisation info skips the count test and goes straight to scale(). A
  // quantised type must have exactly one parameter, so both none and several are refused.
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(index));
  const ir_common::QuantizationInfo* info = tensor->element_type.quantization_info();
  if (info != nullptr && info->quantization_parameters.size() != 1) {
    return base::make_error(fmt::format(fmt::runtime(einsum_msg::kNoSingleScale), index,
                                        base::dbg(tensor->element_type)));
  }
  return tensor->element_type.scale();
}

// Takes inputs[0] as the input and inputs[1] as the filter; further inputs play no part in the
// scales.
base::Status check_einsum_bias_scales(const ir_common::TensorLookup& tensors,
                                      const std::vector<ir_common::TensorIndex>& inputs,
                                      ir_common::TensorIndex bias) {
  // Guards the two subscripts below. The caller matches the number of inputs only with the number
  // of equations, so a single input can get this far.
  if (inputs.size() < 2) {
    return base::make_error(
        fmt::format(fmt::runtime(einsum_msg::kEinsumBiasInputs), inputs.size()));
  }
  // The input must have one scale for the whole tensor, while the filter and the bias may each
  // have a list, paired by position.
  const double input_scale = NPU_TRY(single_scale_of(tensors, inputs[0]));
  const ir_common::TensorLike* filter = NPU_TRY(tensors.try_get(inputs[1]));
  const std::vector<double> filter_scales = filter->element_type.scales();
  const ir_common::TensorLike* b = NPU_TRY(tensors.try_get(bias));
  const std::vector<double> bias_scales = b->element_type.scales();
  // The shared prefix is compared before the lengths are, so a wrong scale is reported ahead of a
  // wrong count.
  const std::size_t common = std::min(filter_scales.size(), bias_scales.size());
  for (std::size_t k = 0; k < common; ++k) {
    // The product is formed in double and then narrowed, so differences below float precision do
    // not count. With an input scale of 0.5, filter scales {0.25, 0.5} call for bias scales
    // {0.125, 0.25}.
    const auto product = static_cast<float>(filter_scales[k] * input_scale);
    // A NaN on either side equals nothing, so it is refused here.
    if (!(product == static_cast<float>(bias_scales[k]))) {
      return base::make_error(fmt::format(fmt::runtime(einsum_msg::kEinsumBiasScale),
                                          base::dbg(filter_scales), base::dbg(bias_scales),
                                          input_scale));
    }
  }
  if (filter_scales.size() != bias_scales.size()) {
    return base::make_error(fmt::format(fmt::runtime(einsum_msg::kEinsumScaleCounts),
                                        filter_scales.size(), bias_scales.size()));
  }
  return {};
}

}  // namespace

base::Status verify_einsum(const ir_common::TensorLookup& tensors,
                           const std::vector<ir_common::TensorIndex>& inputs,
                           ir_common::TensorIndex output,
                           const std::vector<std::string>& input_equations,
                           const std::string& output_equation,
                           const std::optional<ir_common::TensorIndex>& bias_opt,
                           const std::string& bias_equation) {
  // The loop below reads input_equations[k] for each input, so the two lengths must agree first.
  if (inputs.size() != input_equations.size()) {
    return base::make_error(fmt::format(fmt::runtime(einsum_msg::kEinsumInputCount), inputs.size(),
                                        input_equations.size()));
  }
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const ir_common::TensorLike* input = NPU_TRY(tensors.try_get(inputs[k]));
    // The length of the equation string is taken as the rank: "ij" fits a tensor of two axes.
    // Which letters are used, and whether they repeat, is not looked at.
    if (ir_common::ndim(input->shape) == input_equations[k].size()) continue;
    // On a mismatch the ranks of all inputs are gathered so that the message can show them beside
    // all equations. If a later input is not found, that lookup error is returned instead.
    std::vector<std::size_t> ndims;
    for (const ir_common::TensorIndex index : inputs) {
      const ir_common::TensorLike* each = NPU_TRY(tensors.try_get(index));
      ndims.push_back(ir_common::ndim(each->shape));
    }
    return base::make_error(fmt::format(fmt::runtime(einsum_msg::kEinsumInputNdims),
                                        base::dbg(ndims), base::dbg(input_equations)));
  }
  const ir_common::TensorLike* out = NPU_TRY(tensors.try_get(output));
  if (ir_common::ndim(out->shape) != output_equation.size()) {
    return base::make_error(fmt::format(fmt::runtime(einsum_msg::kEinsumOutputNdim),
                                        ir_common::ndim(out->shape), output_equation));
  }
  // Without a bias the rule ends here: bias_equation is ignored and no scales are compared.
  if (!bias_opt) return {};
  const ir_common::TensorLike* bias = NPU_TRY(tensors.try_get(*bias_opt));
  if (ir_common::ndim(bias->shape) != bias_equation.size()) {
    return base::make_error(fmt::format(fmt::runtime(einsum_msg::kEinsumBiasNdim),
                                        ir_common::ndim(bias->shape), bias_equation));
  }
  // The scales come last, so every rank error is reported ahead of a scale error.
  return check_einsum_bias_scales(tensors, inputs, *bias_opt);
}

}  // namespace npu::ir
