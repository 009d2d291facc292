/*
 * Computes how many positions a window takes along one axis, in signed 64-bit arithmetic whose
 * checked steps yield an empty value on overflow. The helpers pass that emptiness along, so a
 * formula can be one nested expression tested once at its end. Both convolution rules finish in a
 * shared check that turns an empty or negative size into an error, while pooling does its own
 * rounding and refuses sizes below 1.
 */
#include "aten/infer/window.h"

#include <optional>
#include <utility>

#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"

namespace npu::aten::infer {

namespace {

using base::try_add;
using base::try_div;
using base::try_mul;
using base::try_sub;

// Chains checked steps: nothing once any step overflowed.
template <class T, class F>
std::optional<T> then(std::optional<T> a, std::optional<T> b, F op) {
  if (!a || !b) return std::nullopt;
  return op(*a, *b);
}

// Not a template, so plain fields and literals convert to optionals at the call; the deduced
// parameters of then would not accept them.
std::optional<std::int64_t> add(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  return then(a, b, try_add<std::int64_t>);
}
std::optional<std::int64_t> sub(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  return then(a, b, try_sub<std::int64_t>);
}
std::optional<std::int64_t> mul(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  return then(a, b, try_mul<std::int64_t>);
}

// dilation (kernel - 1)
std::optional<std::int64_t> dilated_span(const WindowAxis& axis) {
  return mul(axis.dilation, try_sub<std::int64_t>(axis.kernel, 1));
}

base::Result<std::uint64_t> conv_size(const WindowAxis& axis, std::optional<std::int64_t> size,
                                      std::int64_t output_padding) {
  if (!size) {
    NPU_BAIL(messages::kConvSizeOverflow, axis.j, axis.input, axis.kernel, axis.stride,
             axis.padding, axis.dilation, output_padding);
  }
  // Zero is an accepted size here, and past this check the cast to unsigned cannot wrap.
  if (*size < 0) NPU_BAIL(messages::kConvNegativeSize, *size, axis.j);
  return static_cast<std::uint64_t>(*size);
}

}  // namespace

base::Result<std::uint64_t> conv_output_size(const WindowAxis& axis) {
  if (axis.stride == 0) NPU_BAIL(messages::kZeroStride, "Convolution", axis.stride, axis.j);
  // An input above the signed range becomes empty here and ends as the overflow error of
  // conv_size. Input 5, kernel 3, stride 2, padding 1, dilation 1 give 5 + 2 - 2 - 1 = 4, then 4 /
  // 2 + 1 = 3.
  const auto input = base::try_narrow<std::int64_t>(axis.input);
  const auto numerator =
      sub(sub(add(input, mul(axis.padding, 2)), dilated_span(axis)), std::int64_t{1});
  // try_div refuses the one overflowing quotient, the smallest value over -1.
  const auto quotient = then(numerator, std::optional(axis.stride), try_div<std::int64_t>);
  return conv_size(axis, add(quotient, std::int64_t{1}), 0);
}

base::Result<std::uint64_t> conv_transpose_output_size(const WindowAxis& axis,
                                                       std::int64_t output_padding) {
  const auto input = base::try_narrow<std::int64_t>(axis.input);
  // Input 3, kernel 3, stride 2, padding 1, dilation 1 and output padding 1 give 4 - 2 + 2 + 1 + 1
  // = 6.
  const auto size = add(add(add(sub(mul(sub(input, std::int64_t{1}), axis.stride),
                                    mul(axis.padding, 2)),
                                dilated_span(axis)),
                            output_padding),
                        std::int64_t{1});
  return conv_size(axis, size, output_padding);
}

base::Result<std::uint64_t> pool_output_size(std::string_view op, const WindowAxis& axis,
                                             bool ceil_mode) {
  for (const auto& [name, value] : {std::pair<std::string_view, std::int64_t>{"kernel_size", axis.kernel},
                                    {"stride", axis.stride},
                                    {"padding", axis.padding},
                                    {"dilation", axis.dilation}}) {
    if (value < 0) NPU_BAIL(messages::kNegativeWindowEntry, op, name, value);
  }
  if (axis.stride == 0) NPU_BAIL(messages::kZeroStride, op, axis.stride, axis.j);
  const auto input = base::try_narrow<std::int64_t>(axis.input);
  auto numerator = sub(sub(add(input, mul(axis.padding, 2)), dilated_span(axis)), std::int64_t{1});
  // Rounding up: a window may start anywhere before the end of the padded input.
  if (ceil_mode) numerator = add(numerator, axis.stride - 1);
  std::optional<std::int64_t> size;
  if (numerator) {
    // Floor division: a window larger than the padded input gives no position.
    std::int64_t quotient = *numerator / axis.stride;
    // The built-in division truncates toward zero: -1 / 2 is 0 and would yield size 1. Stride is
    // positive by now, so a negative remainder marks the case to lower, giving size 0 and the
    // error below.
    if (*numerator % axis.stride < 0) --quotient;
    size = add(quotient, std::int64_t{1});
    // The last window must start inside the input or its left padding (input + padding fits,
    // since input + 2 padding did).
    const auto last_start = mul(quotient, axis.stride);
    // Input 3, kernel 2, stride 2, padding 1, dilation 1 round up to quotient 2 and size 3, but
    // the last start 4 reaches 3 + 1, so the size drops to 2.
    if (size && ceil_mode && (!last_start || *last_start >= *input + axis.padding)) --*size;
  }
  if (!size || *size < 1) {
    NPU_BAIL(messages::kPoolWindowDoesNotFit, op, axis.j, axis.input, axis.kernel, axis.stride,
             axis.padding, axis.dilation);
  }
  return static_cast<std::uint64_t>(*size);
}

}  // namespace npu::aten::infer
