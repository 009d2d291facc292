#pragma once
// Visits the 51 fields of Config in declaration order, as declared by Config::describe().

#include <cstddef>
#include <tuple>

#include "config/config.h"

namespace npu::config {

inline constexpr std::size_t kConfigFieldCount = decltype(Config::describe())::size;

// Calls f(index, field) for every field; field.name is the field's name and YAML key, and
// field.get(config) its value.
template <class F>
void for_each_config_field(F&& f) {
  std::apply(
      [&](const auto&... field) {
        std::size_t index = 0;
        (f(index++, field), ...);
      },
      Config::describe().fields);
}

}  // namespace npu::config
