// The search for the fetch-network broadcast of a custom-broadcast operator.
#include "ir/ops/custom_broadcast.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/checked.h"
#include "ir/ops/messages.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/types/element_type.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::ir {

namespace {

using ir_common::AxisClass;
using ir_common::BufferShape;
using ir_common::TagSize;

base::ErrorReport custom_broadcast_error(std::string_view text) {
  return base::make_error(std::string(text));
}

// Sizes of 0 and of no power of two are refused; 1 is a power of two.
base::Status check_power_of_two_partitioning(const BufferShape& input) {
  for (const TagSize& axis : input.partitioning_shape.inner) {
    if (!std::has_single_bit(axis.size)) {
      return custom_broadcast_error(messages::kPartitioningNotPowerOfTwo);
    }
  }
  return {};
}

base::Status check_same_tails(const BufferShape& input, const BufferShape& output) {
  if (input.tail_shape != output.tail_shape ||
      input.tail_shape_alignment != output.tail_shape_alignment) {
    return custom_broadcast_error(messages::kCustomBroadcastTails);
  }
  return {};
}

base::Result<std::uint64_t> in_slice_volume(const BufferShape& shape) {
  std::uint64_t volume = 1;
  for (const TagSize& axis : shape.in_slice_shape.inner) {
    const std::optional<std::uint64_t> next = base::try_mul(volume, axis.size);
    if (!next) return custom_broadcast_error(messages::kCustomBroadcastVolumeOverflow);
    volume = *next;
  }
  return volume;
}

// Where the output's in-slice axes lie in the input: the input's partitioning axes outside its
// in-slice axes, one class, so each output axis reads its stride in input elements.
base::Result<ir_common::StridedShape> project_output_slice(const BufferShape& input,
                                                           const BufferShape& output) {
  std::vector<TagSize> memory_axes = input.partitioning_shape.inner;
  memory_axes.insert(memory_axes.end(), input.in_slice_shape.inner.begin(),
                     input.in_slice_shape.inner.end());
  const ir_common::MultiShape memory =
      ir_common::from_axes(std::move(memory_axes), /*bare=*/true, AxisClass::InSlice);
  const ir_common::MultiShape stream =
      ir_common::from_axes(output.in_slice_shape.inner, /*bare=*/true, AxisClass::InSlice);
  return ir_common::strided_shape_from_multi_shape_pair(stream, memory);
}

// The projected axes that step over whole input slices (stride of at least the in-slice volume)
// come from the input's partitioning: those are the axes a slice receives copies of, outermost
// (largest stride) first.
std::vector<TagSize> axes_from_partitioning(const ir_common::StridedShape& projected,
                                            std::uint64_t slice_volume) {
  std::vector<ir_common::TagSizeStride> kept;
  for (const ir_common::TagSizeStride& axis : projected.axes) {
    if (axis.stride >= 0 && static_cast<std::uint64_t>(axis.stride) >= slice_volume) {
      kept.push_back(axis);
    }
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.stride > b.stride; });
  std::vector<TagSize> axes;
  axes.reserve(kept.size());
  for (ir_common::TagSizeStride& axis : kept) axes.push_back({std::move(axis.tag), axis.size});
  return axes;
}

// The target partitioning axes are named as the input's partitioning axes are when the fetch
// network converts its input, so that unlabelled axes of the two meet in its projections.
tu::BroadcastKind custom_broadcast_kind(const BufferShape& output,
                                        std::vector<TagSize> in_slice_broadcast) {
  return tu::BroadcastKind::custom_broadcast(
      ir_common::convert_tagged_axes(output.partitioning_shape.inner,
                                     ir_common::AnonymousAxisReason::P, 0, false),
      ir_common::convert_tagged_axes(std::move(in_slice_broadcast),
                                     ir_common::AnonymousAxisReason::FromTaggedShape, 0, false));
}

base::Result<tu::FetchNetwork> build_custom_network(const BufferShape& input,
                                                    tu::BroadcastKind kind) {
  return tu::FetchNetwork::build(input, ir_common::ElementType(ir_common::ElementKind::Float32),
                                 std::move(kind), /*num_channels=*/1, /*auto_merge=*/false);
}

// The network that realises the topology; its broadcast kind is the topology.
base::Result<tu::FetchNetwork> custom_topology_network(const BufferShape& input,
                                                       const BufferShape& output) {
  NPU_TRY(check_same_tails(input, output));
  const std::uint64_t slice_volume = NPU_TRY(in_slice_volume(input));
  const ir_common::StridedShape projected = NPU_TRY(project_output_slice(input, output));
  tu::BroadcastKind kind =
      custom_broadcast_kind(output, axes_from_partitioning(projected, slice_volume));
  tu::FetchNetwork network = NPU_TRY(build_custom_network(input, std::move(kind)));
  const BufferShape produced = NPU_TRY(network.output_shape_as_buffer_shape());
  if (!NPU_TRY(ir_common::same_slice_axes(produced, output))) {
    return base::make_error(
        fmt::format(fmt::runtime(messages::kCustomBroadcastNoTopology), input, output));
  }
  return network;
}

}  // namespace

// The network the topology was found with is the input's network for that topology: building
// it again from the same buffer and kind could give nothing else.
base::Status CustomBroadcast::check_topology(const BufferShape& input, const BufferShape& output) {
  NPU_TRY(check_power_of_two_partitioning(input));
  NPU_TRY(custom_topology_network(input, output));
  return {};
}

base::Result<tu::BroadcastKind> CustomBroadcast::find_topology(const BufferShape& input,
                                                               const BufferShape& output) {
  tu::FetchNetwork network = NPU_TRY(custom_topology_network(input, output));
  return std::move(network.broadcast_kind);
}

}  // namespace npu::ir
