// The rules every fetch network must pass, in order; the first failure is the
// result.
#include <bit>
#include <string>

#include "base/check.h"
#include "base/checked.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/projection.h"
#include "tu/common/axis_rules.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_network/labelled_axis.h"
#include "tu/fetch_network/messages.h"

namespace npu::tu {

namespace {

base::ErrorReport broadcast_check_error(std::string_view text) {
  return base::make_error(std::string(text));
}

base::Status check_dim1_leftward(const FetchNetwork &network) {
  const std::uint64_t dim1 = NPU_TRY(labelled_axis_size(network.packed_input_shape.shape, "DIM1"));
  if (dim1 <= 2) return broadcast_check_error(message::kDim1LeftwardTooSmall);
  return {};
}

// Entries outermost first, each group ending where the next outer one starts.
base::Status check_custom_dim1(const broadcast_kind::CustomDim1Broadcast &kind) {
  const std::vector<CustomBroadcastAxisInfo> &entries = kind.broadcast_axes;
  if (entries.empty()) return broadcast_check_error(message::kNoCustomBroadcastAxis);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    std::optional<std::uint64_t> extent = base::try_mul(entries[i].class_stride, entries[i].size);
    if (!extent || *extent != entries[i - 1].class_stride) {
      return broadcast_check_error(message::kCustomAxesNotConsecutive);
    }
  }
  for (const CustomBroadcastAxisInfo &entry : entries) {
    if (!std::has_single_bit(entry.size)) {
      return base::condition_failed(message::kCustomAxisSizesPowerOfTwo);
    }
  }
  return {};
}

// |stride| is a multiple of `unit`; a unit of 0 only divides 0.
bool stride_is_multiple_of(std::int64_t stride, std::uint64_t unit) {
  const std::uint64_t magnitude =
      stride < 0 ? 0 - static_cast<std::uint64_t>(stride) : static_cast<std::uint64_t>(stride);
  if (unit == 0) return magnitude == 0;
  return magnitude % unit == 0;
}

// The target axes are slices of power-of-two sizes covering every slice; the
// in-slice axes come, in order, from the input's partitioning; the target
// axes are broadcast or input partitioning axes, never in-slice data moved
// across slices.
base::Status check_custom_broadcast(const FetchNetwork &network,
                                    const broadcast_kind::CustomBroadcast &kind) {
  using ir_common::AxisClass;
  std::optional<std::uint64_t> volume = 1;
  for (const auto &[axis_class, axes] : kind.target_partitioning_shape.shape) {
    for (const ir_common::MultiShapeAxis &axis : axes) {
      const std::uint64_t size = axis.valid_size();
      if (!std::has_single_bit(size)) {
        return base::condition_failed(message::kTargetSizesPowerOfTwo);
      }
      volume = volume ? base::try_mul(*volume, size) : std::nullopt;
    }
  }
  if (volume != std::uint64_t{config::global_config().num_slices}) {
    return base::condition_failed(message::kTargetVolumeIsSlices);
  }

  const ir_common::StridedShape in_slice = NPU_TRY(ir_common::project_classes(
      network.input_shape, kind.in_slice_broadcast_axes, {{AxisClass::Partitioning, 1}},
      {AxisClass::InSlice}, false, 1, false));
  for (const ir_common::TagSizeStride &axis : in_slice.axes) {
    if (axis.stride == 0) return broadcast_check_error(message::kInSliceAxesOutsideInput);
  }
  for (std::size_t i = 1; i < in_slice.axes.size(); ++i) {
    if (in_slice.axes[i].stride > in_slice.axes[i - 1].stride) {
      return broadcast_check_error(message::kInSliceAxesOutOfOrder);
    }
  }

  // The input's partitioning axes with its in-slice data axes inside them: a
  // target stride that is no multiple of the in-slice volume would move data
  // between the two.
  const ir_common::AxisList &input_in_slice =
      ir_common::axes(network.input_shape, AxisClass::InSlice);
  std::optional<std::uint64_t> in_slice_volume = 1;
  ir_common::AxisList combined = ir_common::axes(network.input_shape, AxisClass::Partitioning);
  for (const ir_common::MultiShapeAxis *axis : non_packet_axes(input_in_slice)) {
    in_slice_volume =
        in_slice_volume ? base::try_mul(*in_slice_volume, axis->valid_size()) : std::nullopt;
    combined.push_back(*axis);
  }
  if (!in_slice_volume) return broadcast_check_error(message::kTargetTransposes);
  ir_common::MultiShape flattened = network.input_shape;
  flattened.shape.clear();
  flattened.shape.insert({AxisClass::Partitioning, std::move(combined)});
  const ir_common::StridedShape target = NPU_TRY(ir_common::project_class(
      std::move(flattened), kind.target_partitioning_shape, AxisClass::Partitioning, 1));
  for (const ir_common::TagSizeStride &axis : target.axes) {
    if (!stride_is_multiple_of(axis.stride, *in_slice_volume)) {
      return broadcast_check_error(message::kTargetTransposes);
    }
  }
  return {};
}

}  // namespace

base::Status FetchNetwork::check_broadcast() const {
  NPU_TRY(words_per_packet());
  if (std::holds_alternative<broadcast_kind::Dim1Leftward>(broadcast_kind.value)) {
    return check_dim1_leftward(*this);
  }
  if (const auto *kind = std::get_if<broadcast_kind::CustomDim1Broadcast>(&broadcast_kind.value)) {
    return check_custom_dim1(*kind);
  }
  if (const auto *kind = std::get_if<broadcast_kind::CustomBroadcast>(&broadcast_kind.value)) {
    return check_custom_broadcast(*this, *kind);
  }
  return {};
}

}  // namespace npu::tu
