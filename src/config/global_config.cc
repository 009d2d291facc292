#include "config/global_config.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/debug.h"
#include "base/once_cell.h"
#include "base/panic.h"
#include "base/trace.h"
#include "config/builtin_targets.h"
#include "config/load.h"
#include "base/utf8.h"

namespace npu::config {
namespace {

constexpr const char* kTraceTarget = "npu_config::config";

std::atomic<const Config*> g_override{nullptr};

// A variable counts as set when it holds valid UTF-8, even when empty.
std::optional<std::string> read_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

Config build_global_config() {
  std::optional<std::string> source = read_variable("NPU_GLOBAL_CONFIG_PATH");
  if (!source) source = read_variable("NVP_CONFIG_PATH");
  Config config;
  if (source) {
    base::Result<Config> loaded = load(*source);
    if (loaded.is_error())
      base::panic(std::move(loaded)
                      .error()
                      .context(fmt::format("'{}' is specified, but failed to load config", *source))
                      .to_string());
    config = *loaded;
  } else {
    config = default_target_config();
  }
  NPU_TRACE(base::TraceLevel::Debug, kTraceTarget, fmt::format("num_slices: {}", config.num_slices),
            {});
  NPU_TRACE(base::TraceLevel::Debug, kTraceTarget,
            "global config:\n" + base::debug_string(config, true), {});
  config.validate();
  return config;
}

}  // namespace

const Config& global_config() {
  if (const Config* overridden = g_override.load(std::memory_order_acquire)) return *overridden;
  // The first failure is kept: a build is never retried, and later calls stop as well.
  static base::FailingOnceCell<Config, std::string> cell;
  bool built_here = false;
  const base::Result<Config, std::string>& built = cell.get_or_init([&] {
    built_here = true;
    try {
      return base::Result<Config, std::string>(build_global_config());
    } catch (const base::Panic& stop) {
      return base::Result<Config, std::string>(stop.message());
    }
  });
  if (built.has_value()) return *built;
  if (built_here) base::panic(built.error());
  base::panic("the global configuration failed to initialise earlier: " + built.error());
}

ScopedConfigOverride::ScopedConfigOverride(Config config)
    : config_(std::move(config)), previous_(g_override.load(std::memory_order_acquire)) {
  g_override.store(&config_, std::memory_order_release);
}

ScopedConfigOverride::~ScopedConfigOverride() {
  g_override.store(previous_, std::memory_order_release);
}

}  // namespace npu::config
