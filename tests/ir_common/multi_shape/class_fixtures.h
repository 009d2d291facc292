#pragma once
// Builders for multi-shape class tests.

#include <initializer_list>
#include <ostream>
#include <utility>

#include "ir_common/multi_shape/class_ops.h"
#include "tests/ir_common/multi_shape/axis_fixtures.h"

namespace npu::ir_common {
// Failed comparisons show the text form.
inline void PrintTo(const MultiShape& shape, std::ostream* os) { *os << to_string(shape); }
}  // namespace npu::ir_common

namespace npu::ir_common::testing {

inline MultiShape shape_of(std::initializer_list<std::pair<AxisClass, AxisList>> classes) {
  MultiShape shape;
  for (const auto& [axis_class, axes] : classes) shape.shape.insert_or_assign(axis_class, axes);
  return shape;
}

inline MultiShape in_slice(AxisList axes) { return shape_of({{AxisClass::InSlice, std::move(axes)}}); }

inline MultiShapeAxis tile(const char* label, std::uint64_t size, bool non_target = false) {
  return MultiShapeAxis::plain({axis_kind::Tile{non_target}}, AxisTag::label_stride(label, 1), 0,
                               size);
}

inline AxisAlias outer(const char* label) { return AxisAlias::outer(label); }
inline AxisAlias inner(const char* label) { return AxisAlias::inner(label); }

// The message of a failed result; fails the test on success.
template <class R>
std::string error_text(const R& result) {
  EXPECT_TRUE(result.is_error());
  return result.is_error() ? result.error().message() : "";
}

}  // namespace npu::ir_common::testing
