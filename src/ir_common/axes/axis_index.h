#pragma once
// One axis position of a TensorShape (a shape has at most 256 axes).

#include <cstdint>

#include "base/describe.h"

namespace npu::ir_common {

struct AxisIndex {
  std::uint8_t inner = 0;
  bool operator==(const AxisIndex&) const = default;
  auto operator<=>(const AxisIndex&) const = default;
  // Debug form AxisIndex(3).
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<AxisIndex>("AxisIndex", field("0", &AxisIndex::inner));
  }
};

}  // namespace npu::ir_common
