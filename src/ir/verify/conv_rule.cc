// The Conv rule: an unlabelled input of other than four axes (those go to Conv2d), one padding,
// stride and dilation entry per spatial axis, then the convolution quantisation rule.
#include <fmt/format.h>

#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

base::Status verify_conv(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                         ir_common::TensorIndex filter, ir_common::TensorIndex bias,
                         std::size_t padding_count, std::size_t stride_count,
                         std::size_t dilation_count) {
  namespace msg = verify_messages;
  const ir_common::TensorLike* in = NPU_TRY(tensors.try_get(input));
  const std::size_t n = ir_common::ndim(in->shape);
  if (in->shape.get_if<ir_common::UnlabeledShape>() == nullptr || n == 4) {
    return base::make_error(std::string(msg::kConvLabeled));
  }
  // Fewer than two axes leave a kernel rank that wraps, as no list length can match.
  const std::size_t kernel_ndim = n - 2;
  if (padding_count != stride_count || dilation_count != stride_count ||
      stride_count != kernel_ndim) {
    return base::make_error(fmt::format(fmt::runtime(msg::kConvLengths), stride_count,
                                        dilation_count, padding_count, kernel_ndim));
  }
  const ir_common::TensorLike* f = NPU_TRY(tensors.try_get(filter));
  const ir_common::TensorLike* b = NPU_TRY(tensors.try_get(bias));
  if (f->element_type.scales().size() != b->element_type.scales().size()) {
    return base::make_error(std::string(msg::kConvScaleCounts));
  }
  in = NPU_TRY(tensors.try_get(input));
  return verify_conv_quantization(in->element_type, f->element_type, b->element_type);
}

}  // namespace npu::ir
