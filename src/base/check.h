#pragma once
// Checks that fail with an error report: a condition ("Condition failed: `<text>`") or an
// equality ("<left text> (<left:?>) != <right text> (<right:?>)", optionally after a message
// and ": "). Values print in their debug form.

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/result.h"

namespace npu::base {

inline ErrorReport condition_failed(std::string_view text,
                                    std::source_location location = std::source_location::current()) {
  return ErrorReport(fmt::format("Condition failed: `{}`", text), location);
}

template <class L, class R>
ErrorReport equality_failed(std::string_view message, std::string_view left_text, const L& left,
                            std::string_view right_text, const R& right,
                            std::source_location location = std::source_location::current()) {
  std::string text = fmt::format("{} ({}) != {} ({})", left_text, debug_string(left), right_text,
                                 debug_string(right));
  if (!message.empty()) text = fmt::format("{}: {}", message, text);
  return ErrorReport(std::move(text), location);
}

}  // namespace npu::base

// Returns "Condition failed: `cond`" from the enclosing function when cond is false.
#define NPU_ENSURE(cond) NPU_ENSURE_TEXT(cond, #cond)
// As NPU_ENSURE, with the condition's text given explicitly (the text users see).
#define NPU_ENSURE_TEXT(cond, text) \
  do {                              \
    if (!(cond)) return ::npu::base::condition_failed(text); \
  } while (0)
// Returns "<a> (<va>) != <b> (<vb>)" when a != b.
#define NPU_ENSURE_EQ(a, b) NPU_ENSURE_EQ_MSG("", a, b)
#define NPU_ENSURE_EQ_MSG(message, a, b)                                       \
  do {                                                                         \
    const auto& npu_left_ = (a);                                               \
    const auto& npu_right_ = (b);                                              \
    if (!(npu_left_ == npu_right_))                                            \
      return ::npu::base::equality_failed(message, #a, npu_left_, #b, npu_right_); \
  } while (0)
// Returns an error report with the formatted message.
#define NPU_BAIL(...) return ::npu::base::make_error(fmt::format(__VA_ARGS__))
