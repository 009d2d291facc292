#pragma once
// The `config` argument of compile as YAML: Python's yaml.dump_all renders it, our YAML reader
// reads the text back, and the YAML writer gives the text that is dumped and (later) sent with
// the external compile request. It never changes the process-wide configuration.

#include <pybind11/pybind11.h>
#include <yaml-cpp/node/node.h>

#include <string>

namespace npu::driver {

struct ConfigValue {
  YAML::Node value;       // what the compile request carries
  std::string yaml_text;  // the YAML writer's rendering of the value, for the dump
};

// Raises the Python error of the import or of dump_all unchanged, and ValueError "fail to
// convert config: " with the reader's error when the text is no YAML.
ConfigValue convert_config(const pybind11::handle& config);

}  // namespace npu::driver
