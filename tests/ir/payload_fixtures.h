#pragma once
// Reading payloads from JSON text in tests: the reader's error in its debug form, or the value.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::ir::testing {

// The reader's error for a text, in its debug form; "ok" when the text reads.
template <class T>
std::string payload_read_error(std::string_view text) {
  auto document = base::parse_json_text(text);
  if (document.is_error()) return "parse: " + document.error().message();
  auto result = base::from_value<T>(*document);
  return result.is_error() ? result.error().debug_string() : "ok";
}

template <class T>
T read_payload(std::string_view text) {
  auto document = base::parse_json_text(text);
  EXPECT_TRUE(document.has_value()) << text;
  auto result = base::from_value<T>(*document);
  EXPECT_TRUE(result.has_value()) << text << ": " << result.error().debug_string();
  return std::move(result).value();
}

// Writes the value, reads the text back and expects the same value and the same text again.
template <class T>
void expect_json_round_trip(const T& value) {
  const std::string text = base::to_json_string(value);
  const T back = read_payload<T>(text);
  EXPECT_EQ(back, value) << text;
  EXPECT_EQ(base::to_json_string(back), text);
}

}  // namespace npu::ir::testing
