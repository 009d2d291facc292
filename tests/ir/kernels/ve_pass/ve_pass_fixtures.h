#pragma once
// The vector-engine pass fixtures: JSON files beside this header (NPU_VE_PASS_FIXTURE_DIR) that
// hold a full pass, a bare pass, a two-pass program and lists of every variant of the pass's
// unions; and a JSON text with one member replaced, for reader cases built from a valid record.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/json_value.h"

namespace npu::ir::ve_pass_fixtures {

inline std::string fixture_text(std::string_view name) {
  const std::string path = std::string(NPU_VE_PASS_FIXTURE_DIR) + "/" + std::string(name);
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The fixture's text with all blanks and line breaks taken out: the writer's compact form.
inline std::string compact_fixture_text(std::string_view name) {
  std::string text;
  for (char c : fixture_text(name)) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') text += c;
  }
  return text;
}

// `text` with the first occurrence of `from` replaced by `to`; a fixture that lacks `from`
// fails the test.
inline std::string with_replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace npu::ir::ve_pass_fixtures
