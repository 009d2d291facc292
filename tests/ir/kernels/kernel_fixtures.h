#pragma once
// Shared helpers of the kernel vocabulary tests: reading a value from JSON text into its debug
// form or its error's, and building tagged shapes from label, stride and size.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_value.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir::kernel_fixtures {

// The debug form of the value read from `text`, or of the error when it fails.
template <class T>
std::string kernel_read(std::string_view text) {
  auto document = base::parse_json_text(text);
  EXPECT_TRUE(document.has_value()) << text;
  if (!document.has_value()) return "<unparsed>";
  auto read = base::from_value<T>(*document);
  return read.has_value() ? base::debug_string(*read) : base::debug_string(read.error());
}

// The NamedFieldErrors debug text of one failed field.
inline std::string one_field_error(std::string_view field, std::string_view error) {
  return "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"" + std::string(field) +
         "\", error: " + std::string(error) + " }] })";
}

inline ir_common::AxisTag ls_tag(std::string_view label, std::uint64_t stride = 1) {
  return ir_common::AxisTag::label_stride(ir_common::AxisTagLabel(label), stride);
}

struct AxisSpec {
  std::string_view label;
  std::uint64_t size;
  std::uint64_t stride = 1;
};

inline ir_common::TaggedShape ls_shape(std::initializer_list<AxisSpec> axes) {
  ir_common::TaggedShape shape;
  for (const AxisSpec& axis : axes) shape.inner.push_back({ls_tag(axis.label, axis.stride), axis.size});
  return shape;
}

}  // namespace npu::ir::kernel_fixtures
