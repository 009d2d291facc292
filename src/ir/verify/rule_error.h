#pragma once
// The error report of a verification rule: a message text with its placeholders filled in.

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "base/result.h"

namespace npu::ir {

template <class... Args>
base::ErrorReport rule_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

}  // namespace npu::ir
