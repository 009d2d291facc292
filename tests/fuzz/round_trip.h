#pragma once
// The JSON round trip the record targets hold every reader to: a text that reads writes a text
// that reads back to an equal value, and writing that again gives the same text.

#include <concepts>
#include <optional>
#include <string>
#include <utility>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

enum class TextCheck { Equal, ValueOnly };

// Returns the value read, for the caller's further uses; none when the value does not read.
template <class T, TextCheck text_check = TextCheck::Equal>
std::optional<T> json_round_trip_value(std::string_view target, const base::JsonValue& value) {
  auto read = base::from_value<T>(value);
  if (!read) return std::nullopt;
  const std::string first = base::to_json_string(*read);
  auto again = base::from_json_text<T>(first);
  check(bool(again), target,
        "a written text does not read back: " + first + "\n" +
            (again ? std::string() : again.error().message()));
  if constexpr (std::equality_comparable<T>) {
    check(*again == *read, target, "a value changed over a round trip: " + first);
  }
  if constexpr (text_check == TextCheck::Equal) {
    const std::string second = base::to_json_string(*again);
    check(second == first, target, "the second write differs: " + first + " then " + second);
  }
  return std::move(*read);
}

template <class T, TextCheck text_check = TextCheck::Equal>
void json_round_trip(std::string_view target, const base::JsonValue& value) {
  (void)json_round_trip_value<T, text_check>(target, value);
}

// The same over the document parsed from `text`; a text that does not parse is skipped.
template <class T>
std::optional<T> json_text_round_trip(std::string_view target, std::string_view text) {
  auto document = base::parse_json_text(text);
  if (!document) return std::nullopt;
  return json_round_trip_value<T>(target, document->root());
}

}  // namespace npu::fuzz
