#pragma once
// The number of a tensor within one graph: what operators, attributes and maps refer to a tensor
// by. Printed as the bare number.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/describe.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

// The number of a tensor within one graph; printed as the bare number.
struct TensorIndex {
  std::uint64_t value = 0;
  auto operator<=>(const TensorIndex&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<TensorIndex>("TensorIndex", field("0", &TensorIndex::value));
  }
};
void display(std::string& out, TensorIndex index);

}  // namespace npu::ir_common

template <>
struct std::hash<npu::ir_common::TensorIndex> {
  std::size_t operator()(npu::ir_common::TensorIndex index) const {
    return std::hash<std::uint64_t>()(index.value);
  }
};

NPU_DISPLAY_FORMATTER(npu::ir_common::TensorIndex);
