#pragma once
// The debug form of a reader's collected field errors, for expectations that state the nesting:
// field_errors({{"option", field_errors({{"output", "MissingField"}})}}).

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace npu::ir::testing {

inline std::string field_errors(
    std::initializer_list<std::pair<std::string_view, std::string>> entries) {
  std::string text = "NamedFieldErrors(ErrorList { inner: [";
  bool first = true;
  for (const auto& [field, error] : entries) {
    if (!first) text += ", ";
    first = false;
    text += "NamedFieldError { field: \"";
    text += field;
    text += "\", error: ";
    text += error;
    text += " }";
  }
  return text + "] })";
}

inline std::string invalid(std::string_view expected) {
  return "InvalidValue(\"" + std::string(expected) + "\")";
}

}  // namespace npu::ir::testing
