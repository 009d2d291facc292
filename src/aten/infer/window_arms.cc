// The arms of the convolution and the pooling variants.
#include <array>
#include <string>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "aten/infer/window.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"

namespace npu::aten::infer {

namespace {

// The channel count w[axis] x groups, groups read as an unsigned count.
base::Result<std::uint64_t> times_groups(const SizeList& weight, std::size_t axis,
                                         std::int64_t groups) {
  // The caller's rank check must come first, since the axis is read without a bound check here.
  const auto product = base::try_mul(weight[axis], static_cast<std::uint64_t>(groups));
  if (!product) NPU_BAIL(messages::kConvGroupsOverflow, groups, axis, weight[axis]);
  return *product;
}

}  // namespace

// x = [batch, channels, spatial...]. A plain weight is [output channels, input channels per
// group, kernel...]; a transposed one is [input channels, output channels per group, kernel...].
base::Result<SizeLists> convolution(const op::Convolution& conv, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& x = inputs[0];
  const SizeList& w = inputs[1];
  // Rank 2 on both sides is what makes the batch and channel reads below valid; spatial axes are
  // checked one by one in the loop.
  if (x.size() < 2 || w.size() < 2) NPU_BAIL(messages::kConvRank, base::dbg(x), base::dbg(w));
  SizeList out{x[0]};
  if (conv.transposed) {
    // With groups 4, a transposed weight starting [32, 16] needs 32 input channels and yields 16 x
    // 4 = 64.
    if (x[1] != w[0]) NPU_BAIL(messages::kConvTransposedChannels, x[1], w[0]);
    out.push_back(NPU_TRY(times_groups(w, 1, conv.groups)));
  } else {
    const std::uint64_t channels = NPU_TRY(times_groups(w, 1, conv.groups));
    // With groups 4, a plain weight starting [64, 8] needs 8 x 4 = 32 input channels and yields
    // 64.
    if (x[1] != channels) NPU_BAIL(messages::kConvChannels, x[1], channels);
    out.push_back(w[0]);
  }
  for (std::size_t a = 2; a < x.size(); ++a) {
    const std::size_t j = a - 2;
    if (w.size() <= a) NPU_BAIL(messages::kConvWeightRank, base::dbg(w), base::dbg(x));
    // The axis number a addresses x and the weight, while j, two lower, addresses the attribute
    // lists and appears in the error reports.
    WindowAxis axis{.j = j, .input = x[a]};
    axis.stride = NPU_TRY(per_axis_entry("Convolution", "stride", conv.stride, j));
    axis.padding = NPU_TRY(per_axis_entry("Convolution", "padding", conv.padding, j));
    axis.dilation = NPU_TRY(per_axis_entry("Convolution", "dilation", conv.dilation, j));
    // As the other lists, except that an empty one means none.
    const std::int64_t output_padding =
        conv.output_padding.empty()
            ? 0
            : NPU_TRY(per_axis_entry("Convolution", "output_padding", conv.output_padding, j));
    // Weight sizes are unsigned but the window formulas are signed. A kernel that does not fit is
    // reported with its raw size, before it could turn negative.
    const auto kernel = base::try_narrow<std::int64_t>(w[a]);
    if (!kernel) {
      NPU_BAIL(messages::kConvSizeOverflow, j, x[a], w[a], axis.stride, axis.padding,
               axis.dilation, output_padding);
    }
    axis.kernel = *kernel;
    // Output padding enters the transposed size only, though its list is read for both kinds and
    // an error from that read is returned either way.
    out.push_back(conv.transposed ? NPU_TRY(conv_transpose_output_size(axis, output_padding))
                                  : NPU_TRY(conv_output_size(axis)));
  }
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> windowed_pool(const PoolWindow& pool, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  // Keeps the unsigned subtraction below from wrapping. A rank equal to the spatial count passes
  // and leaves no leading axes.
  if (x.size() < pool.spatial) NPU_BAIL(messages::kPoolRank, pool.op, base::dbg(x), pool.spatial);
  const std::size_t leading = x.size() - pool.spatial;
  SizeList out(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(leading));
  for (std::size_t j = 0; j < pool.spatial; ++j) {
    WindowAxis axis{.j = j, .input = x[leading + j]};
    // Read before the stride, which falls back to it. For x = [8, 3, 32, 32] with two spatial
    // axes, kernel 2, no stride or padding and dilation 1, each spatial size is 30 / 2 + 1 = 16,
    // giving [8, 3, 16, 16].
    axis.kernel = NPU_TRY(per_axis_entry(pool.op, "kernel_size", pool.kernel_size, j));
    // Traced graphs leave out the default stride, the kernel size.
    axis.stride = pool.stride.empty() ? axis.kernel
                                      : NPU_TRY(per_axis_entry(pool.op, "stride", pool.stride, j));
    axis.padding = NPU_TRY(per_axis_entry(pool.op, "padding", pool.padding, j));
    // A null pointer stands for a pool without a dilation list, which differs from a list that is
    // present but empty.
    axis.dilation = pool.dilation == nullptr
                        ? 1
                        : NPU_TRY(per_axis_entry(pool.op, "dilation", *pool.dilation, j));
    out.push_back(NPU_TRY(pool_output_size(pool.op, axis, pool.ceil_mode)));
  }
  // Every output gets the same sizes, so the one list is repeated pool.outputs times.
  return SizeLists(pool.outputs, out);
}

// The result takes its spatial sizes from output_size alone and its leading axes from x, whose own
// spatial sizes are not read. The value of spatial must be 1, 2 or 3, as it selects the messages.
// The attribute is checked before the inputs, so its error is reported first when both are wrong.
base::Result<SizeLists> adaptive_pool(std::size_t spatial, std::span<const std::int64_t> output_size,
                                      Inputs inputs) {
  static constexpr std::array kOutputSizeMessages = {messages::kAdaptive1dOutputSize,
                                                     messages::kAdaptive2dOutputSize,
                                                     messages::kAdaptive3dOutputSize};
  static constexpr std::array kInputMessages = {
      messages::kAdaptive1dInput, messages::kAdaptive2dInput, messages::kAdaptive3dInput};
  const std::size_t which = spatial - 1;
  // One entry stands for every spatial axis.
  if (output_size.size() != 1 && output_size.size() != spatial) {
    return base::make_error(std::string(base::at(kOutputSizeMessages, which)));
  }
  SizeList sizes;
  for (std::size_t j = 0; j < spatial; ++j) {
    // A negative entry does not fit the unsigned type and becomes an error; zero is let through.
    const auto size = base::try_narrow<std::uint64_t>(output_size.size() == 1 ? output_size[0]
                                                                              : output_size[j]);
    if (!size) return base::make_error(std::string(base::panic_text::kNarrowing));
    sizes.push_back(*size);
  }
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  SizeList out;
  // One or two leading axes are accepted. With two spatial axes and output_size [7], [512, 14, 14]
  // becomes [512, 7, 7] and [8, 512, 14, 14] becomes [8, 512, 7, 7].
  if (x.size() == spatial + 1) {
    out = {x[0]};
  } else if (x.size() == spatial + 2) {
    out = {x[0], x[1]};
  } else {
    return base::make_error(std::string(base::at(kInputMessages, which)));
  }
  out.insert(out.end(), sizes.begin(), sizes.end());
  return SizeLists{std::move(out)};
}

}  // namespace npu::aten::infer
