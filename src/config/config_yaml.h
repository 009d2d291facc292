#pragma once
// The YAML forms of Config. A mapping names fields by their exact names (unknown keys are
// skipped, the last nine fields are optional); a sequence lists the fields in declaration order.
// Both refuse what does not fit a field: negative, fractional, quoted or too large numbers, a
// key given twice, and a missing required field.

#include <string>
#include <string_view>

#include "base/result.h"
#include "config/config.h"

namespace npu::config {

// Reads a text holding exactly one YAML document in either form.
base::Result<Config> config_from_yaml(std::string_view text);

// A block mapping with all 51 keys in declaration order.
std::string config_to_yaml(const Config& config);

}  // namespace npu::config
