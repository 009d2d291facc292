#pragma once
// Comparison assertions for broken invariants: they stop the call with a message that shows both
// compared values, the computed one on the left:
//   assertion `left == right` failed
//     left: 3
//    right: 2
// With a message, ": <message>" follows "failed". Values print in their debug form.

#include "base/debug.h"

#include <string>
#include <string_view>

namespace npu::base {

[[noreturn]] void panic_comparison(std::string_view op, std::string_view message,
                                   const std::string& left, const std::string& right);

template <class L, class R>
[[noreturn]] void assert_comparison_failed(std::string_view op, std::string_view message,
                                           const L& left, const R& right) {
  panic_comparison(op, message, debug_string(left), debug_string(right));
}

}  // namespace npu::base

#define NPU_ASSERT_CMP_(op, message, a, b)                                         \
  do {                                                                             \
    const auto& npu_left_ = (a);                                                   \
    const auto& npu_right_ = (b);                                                  \
    if (!(npu_left_ op npu_right_))                                                \
      ::npu::base::assert_comparison_failed(#op, message, npu_left_, npu_right_); \
  } while (0)

// Stops unless a == b.
#define NPU_ASSERT_EQ(a, b) NPU_ASSERT_CMP_(==, "", a, b)
#define NPU_ASSERT_EQ_MSG(message, a, b) NPU_ASSERT_CMP_(==, message, a, b)
// Stops unless a != b.
#define NPU_ASSERT_NE(a, b) NPU_ASSERT_CMP_(!=, "", a, b)
#define NPU_ASSERT_NE_MSG(message, a, b) NPU_ASSERT_CMP_(!=, message, a, b)
