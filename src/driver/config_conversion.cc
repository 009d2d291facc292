/*
 * Renders a Python config to YAML text, parses that text into a node and emits the node again, so
 * both members of ConfigValue come from one parse.
 */
#include "driver/config_conversion.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "base/debug.h"
#include "driver/lazy_imports.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"

namespace npu::driver {

ConfigValue convert_config(const pybind11::handle& config) {
  namespace py = pybind11;
  py::list documents;
  // dump_all takes a sequence of documents, so config goes in as the only one.
  documents.append(config);
  const std::string text = py::str(yaml_module().dump_all(documents)).cast<std::string>();
  YAML::Node value;
  try {
    value = YAML::Load(text);
  } catch (const YAML::Exception& error) {
    throw pyutil::ArgumentError(
        fmt::format(messages::kConvertConfig, base::debug_string(std::string(error.what()))));
  }
  YAML::Emitter out;
  out << value;
  return ConfigValue{value, std::string(out.c_str())};
}

}  // namespace npu::driver
