#pragma once
// Display forms: a type with a display form declares, in its own namespace,
//   void display(std::string& out, const T& value);   // appends the text
// and NPU_DISPLAY_FORMATTER(T) at global scope, so that fmt's "{}" prints that text.

#include <fmt/format.h>

#include <cstdint>
#include <iterator>

#include <string>
#include <string_view>

namespace npu::base {
class DebugFormatter;
class JsonWriter;
}  // namespace npu::base

namespace npu::ir_common {

inline void display(std::string& out, std::uint64_t value) { fmt::format_to(std::back_inserter(out), "{}", value); }
inline void display(std::string& out, std::int64_t value) { fmt::format_to(std::back_inserter(out), "{}", value); }
inline void display(std::string& out, std::string_view text) { out += text; }

template <class T>
std::string to_string(const T& value) {
  std::string out;
  display(out, value);
  return out;
}

// Appends the display forms of the items joined by `separator` (nothing for no items).
template <class Range>
void display_joined(std::string& out, const Range& items, std::string_view separator) {
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    display(out, item);
  }
}

}  // namespace npu::ir_common

#define NPU_DISPLAY_FORMATTER(T)                                                \
  template <>                                                                   \
  struct fmt::formatter<T> : fmt::formatter<std::string_view> {                 \
    auto format(const T& value, fmt::format_context& ctx) const {               \
      std::string text;                                                         \
      display(text, value);                                                     \
      return fmt::formatter<std::string_view>::format(text, ctx);               \
    }                                                                           \
  }
