#pragma once
// The layout of a blocking local reduction: the stream without its reduced InSlice axes, and how
// the reduced stream walks the engine's accumulator, for the accumulator check.

#include <cstdint>
#include <span>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::ir {

// One access level of the reduced InSlice class: a size and a stride in half-way units.
struct VeAccessEntry {
  std::uint64_t size = 0;
  std::int64_t stride = 0;

  bool operator==(const VeAccessEntry&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VeAccessEntry>("VeAccessEntry", field("size", &VeAccessEntry::size),
                                 field("stride", &VeAccessEntry::stride));
  }
};

struct LocalReduceLayout {
  ir_common::MultiShape shape;
  // Outer to inner.
  std::vector<VeAccessEntry> entries;
  // The product of the sizes of the stride-0 entries (1 without any).
  std::uint64_t reduce_volume = 1;
  // The half width when the innermost entry is reduced (stride 0), else 1.
  std::uint64_t output_repeat = 1;
};

// How the reduced stream walks the accumulator, from its access entries in half-way units.
struct AccumulatorWalk {
  std::uint64_t reduce_volume = 1;
  std::uint64_t output_repeat = 1;
};
// Fails when the entries after the first reduced one need more than the accumulator holds.
base::Result<AccumulatorWalk> accumulator_walk(std::span<const VeAccessEntry> entries,
                                               std::uint64_t half_width);

// `has_original_shape`: the pass carries the tensor's original shape, so reduced axes may be
// padded (their padding is cut off against it) and the stream is first brought into way form.
base::Result<LocalReduceLayout> local_reduce_layout(
    const ir_common::MultiShape& shape, std::span<const ir_common::AxisTagLabel> reduce_axes,
    bool has_original_shape);

}  // namespace npu::ir
