// The adaptive, average and max pools in two and three dimensions and their two-dimensional
// gradients. Every list is stored as the node gives it, never expanded; a forward pool without a
// stride steps by its kernel, as PyTorch reads an omitted stride (the tracer drops it whenever
// it is left at its default).

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

namespace {

using PoolInts = std::vector<std::int64_t>;

// kernel_size, stride, padding, ceil_mode, count_include_pad, divisor_override of a forward
// average pool over `axes` spatial axes.
std::vector<Attr> forward_avg_pool_attrs(std::size_t axes) {
  return {attr(1, "kernel_size"), attr(2, "stride").or_attr(0),
          attr(3, "padding").or_default(PoolInts(axes, 0)),
          attr(4, "ceil_mode").or_default(false), attr(5, "count_include_pad").or_default(true),
          attr(6, "divisor_override").optional()};
}

// kernel_size, stride, padding, dilation, ceil_mode of a forward max pool.
std::vector<Attr> forward_max_pool_attrs(std::size_t axes) {
  return {attr(1, "kernel_size"), attr(2, "stride").or_attr(0),
          attr(3, "padding").or_default(PoolInts(axes, 0)),
          attr(4, "dilation").or_default(PoolInts(axes, 1)),
          attr(5, "ceil_mode").or_default(false)};
}

}  // namespace

std::vector<AtenImporter> pooling_importers() {
  namespace op = aten::op;
  const Operand self{0, "self"};
  const Operand grad_output{0, "grad_output"};
  const Operand forward_input{1, "self"};
  // The gradients give every parameter, two places behind their forward positions.
  const Attr kernel_size = attr(2, "kernel_size");
  const Attr stride = attr(3, "stride");
  const Attr padding = attr(4, "padding");
  return {
      plain_row<op::AdaptiveAvgPool2d>("aten::_adaptive_avg_pool2d", 1, {self},
                                       {attr(1, "output_size")}),
      plain_row<op::AdaptiveAvgPool2dBackward>("aten::_adaptive_avg_pool2d_backward", 1,
                                               {grad_output, forward_input}),
      plain_row<op::AdaptiveAvgPool3d>("aten::_adaptive_avg_pool3d", 1, {self},
                                       {attr(1, "output_size")}),
      plain_row<op::AvgPool2d>("aten::avg_pool2d", 1, {self}, forward_avg_pool_attrs(2)),
      plain_row<op::AvgPool2dBackward>(
          "aten::avg_pool2d_backward", 1, {grad_output, forward_input},
          {kernel_size, stride, padding, attr(5, "ceil_mode"), attr(6, "count_include_pad"),
           attr(7, "divisor_override").optional()}),
      plain_row<op::AvgPool3d>("aten::avg_pool3d", 1, {self}, forward_avg_pool_attrs(3)),
      // The pooled values, then their indices.
      plain_row<op::MaxPool2dWithIndices>("aten::max_pool2d_with_indices", 2, {self},
                                          forward_max_pool_attrs(2)),
      plain_row<op::MaxPool2dWithIndicesBackward>(
          "aten::max_pool2d_with_indices_backward", 1,
          {grad_output, forward_input, {7, "indices"}},
          {kernel_size, stride, padding, attr(5, "dilation"), attr(6, "ceil_mode")}),
      plain_row<op::MaxPool3dWithIndices>("aten::max_pool3d_with_indices", 2, {self},
                                          forward_max_pool_attrs(3)),
  };
}

}  // namespace npu::torch_import
