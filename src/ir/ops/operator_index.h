#pragma once
// OperatorIndex: the number under which a graph's operator group knows an operator for the rest
// of its life. Debug form OperatorIndex(5); messages print the bare number.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/describe.h"

namespace npu::ir {

struct OperatorIndex {
  std::uint64_t value = 0;
  auto operator<=>(const OperatorIndex&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<OperatorIndex>("OperatorIndex", field("0", &OperatorIndex::value));
  }
};

}  // namespace npu::ir

template <>
struct std::hash<npu::ir::OperatorIndex> {
  std::size_t operator()(npu::ir::OperatorIndex index) const noexcept {
    return std::hash<std::uint64_t>{}(index.value);
  }
};
