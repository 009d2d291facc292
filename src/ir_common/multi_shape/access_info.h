/*
 * A plain value record with memberwise equality and a field description for the generic readers
 * and printers. It computes and checks nothing, so whoever fills it in must keep the fields
 * consistent.
 */
#pragma once
// How one axis of a stream is accessed in a projection onto a memory multi-shape.

#include <cstdint>
#include <optional>

#include "base/describe.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/axes/sparse_axis.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::ir_common {

struct AccessInfo {
  std::optional<AxisTagLabel> orig_axis;
  std::optional<AxisTagLabel> named_dummy_axis;
  // Defaults to 0, whereas the strides in axis tags and in SparseAxis default to 1; set it before
  // dividing by it.
  std::uint64_t stride = 0;
  std::uint64_t offset = 0;
  std::uint64_t lpad = 0;
  std::uint64_t valid_size = 0;
  std::uint64_t rpad = 0;
  std::uint64_t axis_class_stride = 0;
  AxisClass axis_class = AxisClass::Cluster;
  std::optional<SparseAxis> sparse_axis;

  bool operator==(const AccessInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    // The fields are listed by hand, so a new member must be added here too, while the defaulted
    // equality picks it up by itself.
    return record<AccessInfo>("AccessInfo", field("orig_axis", &AccessInfo::orig_axis),
                              field("named_dummy_axis", &AccessInfo::named_dummy_axis),
                              field("stride", &AccessInfo::stride),
                              field("offset", &AccessInfo::offset),
                              field("lpad", &AccessInfo::lpad),
                              field("valid_size", &AccessInfo::valid_size),
                              field("rpad", &AccessInfo::rpad),
                              field("axis_class_stride", &AccessInfo::axis_class_stride),
                              field("axis_class", &AccessInfo::axis_class),
                              field("sparse_axis", &AccessInfo::sparse_axis));
  }
};

}  // namespace npu::ir_common
