#pragma once
// The sparse axes of a tactic kernel: labels paired with their sparse axes, in the order read
// (a repeated label included).

#include <string>
#include <utility>
#include <vector>

#include "base/describe.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/axes/sparse_axis.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

struct SparseAxisMap {
  std::vector<std::pair<AxisTagLabel, SparseAxis>> inner;
  bool operator==(const SparseAxisMap&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseAxisMap>("SparseAxisMap", field("inner", &SparseAxisMap::inner));
  }
};
// "[" entries joined by ", " "]", each label ": " sparse axis, as [C: s/4, W: t].
void display(std::string& out, const SparseAxisMap& map);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::SparseAxisMap);
