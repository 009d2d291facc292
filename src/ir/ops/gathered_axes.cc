#include "ir/ops/gathered_axes.h"

#include <fmt/format.h>

#include "ir/ops/messages.h"
#include "ir_common/shapes/kind_ops.h"

namespace npu::ir {

base::Result<std::vector<ir_common::TagSize>> gathered_axes(
    std::span<const ir_common::TagSizeStride> data_axes, std::uint64_t position,
    std::span<const ir_common::TagSizeStride> index_axes) {
  if (position >= data_axes.size()) {
    return base::make_error(
        fmt::format(fmt::runtime(messages::kGatherPositionPastAxes), position, data_axes.size()));
  }
  const auto at = static_cast<std::size_t>(position);
  std::vector<ir_common::TagSize> out;
  out.reserve(data_axes.size() - 1 + index_axes.size());
  for (const auto& axis : data_axes.first(at)) out.push_back(ir_common::to_tag_size(axis));
  for (const auto& axis : index_axes) out.push_back(ir_common::to_tag_size(axis));
  for (const auto& axis : data_axes.subspan(at + 1)) out.push_back(ir_common::to_tag_size(axis));
  return out;
}

}  // namespace npu::ir
