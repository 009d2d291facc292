#pragma once
// The sparse axis that a SparseLabelStride axis tag and a projection's access record refer to:
// the axis of a sparse tensor along which only `valid_length` positions hold data.

#include <compare>
#include <cstdint>
#include <string>

#include "base/describe.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

struct SparseAxisSymbol {
  std::string inner;
  bool operator==(const SparseAxisSymbol&) const = default;
  std::strong_ordering operator<=>(const SparseAxisSymbol&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseAxisSymbol>("SparseAxisSymbol", field("inner", &SparseAxisSymbol::inner));
  }
};

struct SparseAxis {
  SparseAxisSymbol symbol;
  std::uint64_t valid_length = 0;
  std::uint64_t stride = 1;
  bool operator==(const SparseAxis&) const = default;
  // Symbol text (bytewise), then valid_length, then stride.
  std::strong_ordering operator<=>(const SparseAxis&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseAxis>("SparseAxis", field("symbol", &SparseAxis::symbol),
                              field("valid_length", &SparseAxis::valid_length),
                              field("stride", &SparseAxis::stride));
  }
};

// The symbol, then "/" and the stride when the stride is not 1 (s, s/4).
void display(std::string& out, const SparseAxis& axis);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::SparseAxis);
