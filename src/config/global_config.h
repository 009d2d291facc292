#pragma once
// The process-wide hardware configuration: chosen from NPU_GLOBAL_CONFIG_PATH (or, when that is
// unset, NVP_CONFIG_PATH) on the first call, validated once, then shared read-only. A build that
// fails stops the first call and every later one.

#include "config/config.h"

namespace npu::config {

const Config& global_config();

// For tests: while an override lives, global_config() returns its value (the innermost one when
// overrides nest) without building or touching the process-wide configuration. Not for use from
// several threads at once.
class ScopedConfigOverride {
 public:
  explicit ScopedConfigOverride(Config config);
  ~ScopedConfigOverride();
  ScopedConfigOverride(const ScopedConfigOverride&) = delete;
  ScopedConfigOverride& operator=(const ScopedConfigOverride&) = delete;

  const Config& config() const { return config_; }

 private:
  Config config_;
  const Config* previous_;
};

}  // namespace npu::config
