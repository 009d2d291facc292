#pragma once
// The configuration the command-record tests are written for, and helpers to build the stored
// form of a record key by key.

#include <string>
#include <utility>
#include <vector>

#include "config/global_config.h"

namespace npu::tu::records_fixtures {

// Four slices in each of two clusters: a shared output's offset counts in 64 bytes. 64-byte
// fetch-network flits.
inline config::Config records_config() {
  config::Config config;
  config.num_slices = 4;
  config.num_clusters = 2;
  config.fetch_network_width = 64;
  return config;
}

// A stored record as its keys and values in order, so a test can drop or replace one key.
using RecordKeys = std::vector<std::pair<std::string, std::string>>;

inline std::string record_text(const RecordKeys& keys) {
  std::string text = "{";
  for (const auto& [key, value] : keys) {
    if (text.size() > 1) text += ',';
    text += "\"" + key + "\":" + value;
  }
  return text + "}";
}

inline RecordKeys without_key(RecordKeys keys, const std::string& key) {
  std::erase_if(keys, [&key](const auto& entry) { return entry.first == key; });
  return keys;
}

inline RecordKeys with_value(RecordKeys keys, const std::string& key, const std::string& value) {
  for (auto& entry : keys) {
    if (entry.first == key) entry.second = value;
  }
  return keys;
}

// The printed error of one failing field.
inline std::string one_field_error(const std::string& field, const std::string& error) {
  return "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"" + field +
         "\", error: " + error + " }] })";
}

}  // namespace npu::tu::records_fixtures
