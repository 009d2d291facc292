// The output shape a convolution operator must produce, from its input and filter tensors and
// its window attributes. The shape rules stop on a zero kernel or stride and on a window longer
// than its padded input, and wrap padded sizes silently; a stored operator (read from a file,
// rewritten by a pass) can hold any of these, so every such attribute is checked here first and
// refused with an error naming it.
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::Axis;
using ir_common::LabeledShape;
using ir_common::TensorLike;
using ir_common::UnlabeledShape;

template <class... Args>
base::ErrorReport conv_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

// One spatial axis of a window: the input size, its padding at both ends, the kernel size,
// stride and dilation.
struct WindowAxis {
  std::uint64_t input;
  std::uint64_t pad_begin;
  std::uint64_t pad_end;
  std::uint64_t kernel;
  std::uint64_t stride;
  std::uint64_t dilation;
};

// The names of the attributes the window comes from, for messages.
struct WindowFields {
  std::string_view padding;
  std::string_view stride;
  std::string_view dilation;
};

// Whether the shape rules can slide this window: a non-zero kernel and stride, a padded size and
// a dilated window within 64 bits, a window no longer than the padded input, and one step past
// the last window within 64 bits. `axis` names the axis in messages.
template <class AxisName>
base::Status check_window(const WindowAxis& a, const WindowFields& fields, const AxisName& axis) {
  if (a.kernel == 0) return conv_error(messages::kConvZero, "filter", axis);
  if (a.stride == 0) return conv_error(messages::kConvZero, fields.stride, axis);
  auto padded = base::try_add(a.input, a.pad_begin);
  if (padded) padded = base::try_add(*padded, a.pad_end);
  if (!padded) return conv_error(messages::kConvPaddedOverflow, fields.padding, axis);
  // The dilated window: dilation * (kernel - 1) + 1; past 64 bits it is longer than any input.
  auto window = base::try_mul(a.dilation, a.kernel - 1);
  if (window) window = base::try_add(*window, std::uint64_t{1});
  if (!window || *window > *padded) {
    return window ? conv_error(messages::kConvWindowTooLong, *window, fields.dilation, *padded, axis)
                  : conv_error(messages::kConvWindowTooLong, "more than 2^64", fields.dilation,
                               *padded, axis);
  }
  if (!base::try_add(*padded - *window, a.stride)) {
    return conv_error(messages::kConvStrideOverflow, fields.stride, a.stride, axis);
  }
  return {};
}

base::Result<std::pair<const TensorLike*, const TensorLike*>> input_and_filter(
    const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
    ir_common::TensorIndex filter) {
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const TensorLike* fil = NPU_TRY(tensors.try_get(filter));
  return std::pair{in, fil};
}

base::ErrorReport not_a_convolution(const OperatorKind& kind) {
  return conv_error(messages::kNotConvolution, base::dbg(kind));
}

}  // namespace

base::Result<UnlabeledShape> OperatorKind::conv_output_shape(
    const ir_common::TensorLookup& tensors) const {
  const auto* conv = get_if<kind::Conv>();
  if (conv == nullptr) return not_a_convolution(*this);
  auto [input_tensor, filter_tensor] = NPU_TRY(input_and_filter(tensors, conv->input, conv->filter));
  const UnlabeledShape* input = NPU_TRY(ir_common::as_unlabeled(input_tensor->shape));
  const UnlabeledShape* filter = NPU_TRY(ir_common::as_unlabeled(filter_tensor->shape));

  // Input sizes are laid out batch, channel, spatial...; filter sizes output channels, input
  // channels, kernel...
  if (filter->sizes.empty()) return conv_error(messages::kConvFilterNoAxes);
  if (input->sizes.size() < 2) return conv_error(messages::kConvInputTooFewAxes, input->sizes.size());
  const std::size_t spatial = input->sizes.size() - 2;
  std::span<const std::uint64_t> kernel(filter->sizes);
  kernel = kernel.subspan(std::min<std::size_t>(2, kernel.size()));
  const std::array<std::pair<std::string_view, std::size_t>, 4> lists{{
      {"filter", kernel.size()},
      {"general_padding", conv->general_padding.size()},
      {"general_stride", conv->general_stride.size()},
      {"general_dilation", conv->general_dilation.size()},
  }};
  for (const auto& [field, length] : lists) {
    if (length < spatial) return conv_error(messages::kConvListTooShort, field, length, spatial);
  }
  const WindowFields fields{"general_padding", "general_stride", "general_dilation"};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> padding;
  for (std::size_t i = 0; i < spatial; ++i) {
    const ir_common::GeneralPadding& pad = conv->general_padding[i];
    NPU_TRY(check_window({input->sizes[i + 2], pad.begin, pad.end, kernel[i],
                          conv->general_stride[i], conv->general_dilation[i]},
                         fields, i));
    padding.emplace_back(pad.begin, pad.end);
  }
  return UnlabeledShape{ir_common::conv_output_shape(*input, kernel, filter->sizes.front(),
                                                     conv->general_stride, padding,
                                                     conv->general_dilation)};
}

base::Result<LabeledShape> OperatorKind::conv2d_output_shape(
    const ir_common::TensorLookup& tensors) const {
  const auto* conv = get_if<kind::Conv2d>();
  if (conv == nullptr) return not_a_convolution(*this);
  auto [input_tensor, filter_tensor] = NPU_TRY(input_and_filter(tensors, conv->input, conv->filter));
  const LabeledShape* input = NPU_TRY(ir_common::as_labeled(input_tensor->shape));
  const LabeledShape* filter = NPU_TRY(ir_common::as_labeled(filter_tensor->shape));
  const std::uint64_t kernel_height = NPU_TRY(ir_common::height(*filter));
  const std::uint64_t kernel_width = NPU_TRY(ir_common::width(*filter));
  const std::uint64_t output_channels = NPU_TRY(ir_common::batch(*filter));

  const std::uint64_t input_height = NPU_TRY(ir_common::height(*input));
  const std::uint64_t input_width = NPU_TRY(ir_common::width(*input));
  if (!input->axis_size_map.find(Axis::Channel)) return conv_error(messages::kConvNoChannel);
  const WindowFields fields{"padding", "stride", "dilation"};
  NPU_TRY(check_window({input_height, conv->padding.top, conv->padding.bottom, kernel_height,
                        conv->stride.height, conv->dilation.height},
                       fields, "height"));
  NPU_TRY(check_window({input_width, conv->padding.left, conv->padding.right, kernel_width,
                        conv->stride.width, conv->dilation.width},
                       fields, "width"));
  // The shape rule takes the padding as top, left, bottom, right.
  const std::array<std::uint64_t, 4> padding{conv->padding.top, conv->padding.left,
                                             conv->padding.bottom, conv->padding.right};
  return ir_common::conv_output_shape(*input, kernel_height, kernel_width, output_channels,
                                      conv->stride.height, conv->stride.width, padding,
                                      conv->dilation.height, conv->dilation.width);
}

}  // namespace npu::ir
