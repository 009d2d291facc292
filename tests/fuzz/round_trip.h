#pragma once
// The JSON round trip the record targets hold every reader to: a text that reads writes a text
// that reads back, and writing that again gives the same text.

#include <string>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

enum class TextCheck { Equal, ValueOnly };

template <class T, TextCheck text_check = TextCheck::Equal>
void json_round_trip(std::string_view target, const base::JsonValue& value) {
  auto read = base::from_value<T>(value);
  if (!read) return;
  const std::string first = base::to_json_string(*read);
  auto again = base::from_json_text<T>(first);
  check(bool(again), target, "a written text does not read back: " + first);
  if constexpr (text_check == TextCheck::ValueOnly) {
    check(*again == *read, target, "a value changed over a round trip: " + first);
    return;
  }
  const std::string second = base::to_json_string(*again);
  check(second == first, target, "the second write differs: " + first + " then " + second);
}

}  // namespace npu::fuzz
