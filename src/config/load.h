#pragma once
// Loading a configuration from a YAML file or a built-in target name.

#include <string_view>

#include "base/result.h"
#include "config/config.h"

namespace npu::config {

// Reads the file at `path_or_name` and lays its keys over the built-in `corvane-s`; the file's
// `version` (1.0.0 when absent) must be 1.0.x, else the call stops. When the file step fails
// and no file exists at that path, a built-in target of that name is returned instead;
// otherwise the error names the file. The result is not validated.
base::Result<Config> load(std::string_view path_or_name);

}  // namespace npu::config
