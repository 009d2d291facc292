#pragma once
// A configuration and records shared by the adder tree, reduce tree, vector engine and vector
// register-file tests.

#include <cstdint>
#include <string>
#include <vector>

#include "base/from_value.h"
#include "base/json_value.h"
#include "config/global_config.h"
#include "tests/tu/compute/compute_fixtures.h"

namespace npu::tu::reduce_fixtures {

using compute_fixtures::ax;
using compute_fixtures::axs;
using compute_fixtures::ty;

// The compute configuration with vector accesses of 32 elements.
inline config::Config reduce_config(std::uint32_t ve_max_access_width = 32) {
  config::Config config = compute_fixtures::compute_config();
  config.ve_max_access_width = ve_max_access_width;
  return config;
}

inline ir_common::BufferShape buffer(std::vector<ir_common::TagSize> partitioning,
                                     std::vector<ir_common::TagSize> in_slice,
                                     std::vector<ir_common::TagSize> tail,
                                     std::uint64_t alignment) {
  ir_common::BufferShape shape;
  shape.partitioning_shape.inner = std::move(partitioning);
  shape.in_slice_shape.inner = std::move(in_slice);
  shape.tail_shape.inner = std::move(tail);
  shape.tail_shape_alignment = alignment;
  return shape;
}

// Reads a T from JSON text; the text must parse.
template <class T>
base::Result<T, base::FromValueError> read_text(const std::string& text) {
  auto value = base::parse_json_text(text);
  if (!value.has_value()) return base::FromValueError::invalid_value("parsable text");
  return base::from_value<T>(*value);
}

}  // namespace npu::tu::reduce_fixtures
