#pragma once
// The debug form of the error reading `text` as a T gives, or "<read>" when it reads.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/from_value.h"

namespace npu::testing {

template <class T>
std::string read_error(std::string_view text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto result = base::from_value<T>(*value);
  if (result.has_value()) return "<read>";
  return base::debug_string(result.error());
}

}  // namespace npu::testing
