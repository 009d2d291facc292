#pragma once
// The nine built-in target configurations, compiled in as YAML texts, and their lookup by name.

#include <span>
#include <string_view>

#include "config/config.h"

namespace npu::config {

struct BuiltinTargetText {
  std::string_view name;       // target name, as users write it (lower case)
  std::string_view file_name;  // name of the text, for messages
  std::string_view text;
};

// All nine, dunmark first and corvane-s-4pe last.
std::span<const BuiltinTargetText> builtin_target_texts();

// The built-in configuration of the named target, or nullptr when no target has that name. The
// name is lower-cased (Unicode rules) and then matched whole. Each target is read from its text
// on its first request and shared read-only afterwards.
const Config* from_npu_id(std::string_view name);

// The built-in `corvane-s`: the default target and the base that configuration files overlay.
const Config& default_target_config();

}  // namespace npu::config
