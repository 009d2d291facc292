#pragma once
// The debug form of Config: `Config { num_pe: 8, ..., version: [1, 0, 3], ... }`, one field per
// line in the alternate form. Integers print in decimal, or in lower-case hexadecimal when asked
// (with a 0x prefix in the alternate form).

#include <string>

#include "config/config.h"

namespace npu::config {

struct ConfigDebugStyle {
  bool alternate = false;
  bool hex = false;
};

std::string config_debug_string(const Config& config, ConfigDebugStyle style = {});

}  // namespace npu::config
