#pragma once
// The debug form of Config: `Config { num_pe: 8, ..., version: [1, 0, 3], ... }`, one field per
// line in the alternate form. HexConfig prints the same with every number in lower-case
// hexadecimal (with a 0x prefix in the alternate form), for register-level comparisons.
//
//   base::debug_string(config)                  compact, decimal
//   base::debug_string(HexConfig{config}, true)  alternate, hexadecimal

#include "config/config.h"

namespace npu::config {

struct HexConfig {
  const Config& config;
};

void debug_fmt(base::DebugFormatter& f, const HexConfig& hex);

}  // namespace npu::config
