#pragma once
// Equality assertions of the hardware rules: a broken one stops the call with
// "assertion `left == right` failed[: message]\n  left: L\n right: R".

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "base/panic.h"

namespace npu::config {

[[noreturn]] void equality_assertion_failed(std::string_view message, std::string_view left,
                                            std::string_view right);

template <class L, class R>
void assert_eq(const L& left, const R& right, std::string_view message = {}) {
  if (!(left == right))
    equality_assertion_failed(message, fmt::format("{}", left), fmt::format("{}", right));
}

}  // namespace npu::config
