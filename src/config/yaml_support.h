#pragma once
// yaml-cpp based pieces of configuration reading, shared by the Config reader and the file
// loader. yaml-cpp accepts far more than a configuration may hold, so the checks here are ours.

#include <yaml-cpp/yaml.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/config.h"

namespace npu::config::yaml {

// One entry of a mapping whose key is a scalar (non-scalar keys have no text and match nothing).
struct Entry {
  std::string key;
  YAML::Node value;
};

// Parses a text that must hold exactly one document.
base::Result<YAML::Node> parse_single_document(std::string_view text);

// The entries of a mapping node, in the text's order.
std::vector<Entry> entries_of(const YAML::Node& mapping);

// What a node holds, in the words of the reader's type errors: `string "x"`, `integer `5``,
// `floating point `1.5``, `boolean `true``, `unit value`, `sequence`, `map`.
std::string unexpected(const YAML::Node& node);

// "<path>: <message> at line L column C" (path and location only when known).
base::ErrorReport error_at(std::string_view path, std::string_view message, const YAML::Node& node);

base::Result<std::uint32_t> read_u32(const YAML::Node& node, std::string_view path);
base::Result<std::uint64_t> read_u64(const YAML::Node& node, std::string_view path);
base::Result<std::array<std::uint32_t, 3>> read_version(const YAML::Node& node,
                                                        std::string_view path);

// The mapping form, from entries; entries are looked at in the order given.
base::Result<Config> read_config_entries(const std::vector<Entry>& entries);
// The mapping or sequence form of a node.
base::Result<Config> read_config(const YAML::Node& node);
// A mapping with all 51 keys in declaration order.
YAML::Node write_config(const Config& config);

}  // namespace npu::config::yaml
