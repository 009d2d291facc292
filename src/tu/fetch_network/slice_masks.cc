// Which input slices feed each output slice of a custom broadcast. Its users
// only ask whether the list is present; the masks name slices of one cluster,
// every cluster using the same list.
#include <fmt/format.h>

#include <limits>
#include <vector>

#include "base/checked.h"
#include "base/range.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/projection.h"
#include "tu/common/axis_rules.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_network/messages.h"
#include "utils/multi_product.h"

namespace npu::tu {

namespace {

using SliceMasks = std::optional<std::vector<isa::SliceBitmap>>;

constexpr std::uint64_t kSlices = isa::MAX_NUM_OF_SLICES;

base::ErrorReport slice_walk_too_long(std::uint64_t positions) {
  return base::make_error(
      fmt::format(fmt::runtime(message::kSliceWalkTooLong), positions, kSlices));
}

// Refuses walks of more positions than there are slices: every position names
// a slice of its own or is one of several sources of one slice.
base::Result<std::vector<base::Range<std::uint64_t>>> slice_walk_ranges(
    const std::vector<std::uint64_t> &sizes) {
  std::vector<base::Range<std::uint64_t>> ranges;
  std::uint64_t positions = 1;
  for (std::uint64_t size : sizes) {
    std::optional<std::uint64_t> next = base::try_mul(positions, size);
    if (!next || *next > kSlices) return slice_walk_too_long(next.value_or(size));
    positions = *next;
    ranges.push_back({0, size});
  }
  return ranges;
}

// Every offset of a strided walk (position x stride summed, plus the offset),
// the innermost axis fastest.
base::Result<std::vector<std::int64_t>> slice_walk_offsets(const ir_common::StridedShape &walk) {
  std::vector<std::uint64_t> sizes;
  for (const ir_common::TagSizeStride &axis : walk.axes) sizes.push_back(axis.size);
  utils::MultiProduct positions(NPU_TRY(slice_walk_ranges(sizes)));
  std::optional<std::int64_t> start = base::try_narrow<std::int64_t>(walk.offset);
  if (!start) return slice_walk_too_long(walk.offset);
  std::vector<std::int64_t> offsets;
  while (std::optional<std::vector<std::uint64_t>> at = positions.next()) {
    std::optional<std::int64_t> offset = start;
    for (std::size_t i = 0; i < at->size() && offset; ++i) {
      std::optional<std::int64_t> step =
          base::try_mul(static_cast<std::int64_t>((*at)[i]), walk.axes[i].stride);
      offset = step ? base::try_add(*offset, *step) : std::nullopt;
    }
    if (!offset) return slice_walk_too_long(walk.offset);
    offsets.push_back(*offset);
  }
  return offsets;
}

base::Status add_source_slice(isa::SliceBitmap &mask, std::int64_t slice) {
  if (slice < 0 || static_cast<std::uint64_t>(slice) >= kSlices) {
    return base::make_error(
        fmt::format(fmt::runtime(message::kSliceIndexOutOfRange), slice, kSlices));
  }
  mask.set(static_cast<std::size_t>(slice));
  return {};
}

// Each partitioning axis of the input, walked from the innermost with its
// starting stride, matched to the entry of that class stride; one mask per
// combination of axis positions: the slice of the unmatched axes' positions
// together with every slice the matched entries spread over.
base::Result<SliceMasks> custom_dim1_masks(const ir_common::MultiShape &input,
                                           const broadcast_kind::CustomDim1Broadcast &kind) {
  if (kind.broadcast_axes.empty()) return SliceMasks{};
  const ir_common::AxisList &axes = ir_common::axes(input, ir_common::AxisClass::Partitioning);
  std::vector<StrideMatch> matches(axes.size());
  std::uint64_t stride = 1;
  for (std::size_t i = axes.size(); i-- > 0;) {
    StrideMatch &match = matches[i];
    match.size = axes[i].valid_size();
    std::optional<std::int64_t> signed_stride = base::try_narrow<std::int64_t>(stride);
    if (!signed_stride) return slice_walk_too_long(stride);
    match.stride = *signed_stride;
    for (const CustomBroadcastAxisInfo &entry : kind.broadcast_axes) {
      if (entry.class_stride == stride) {
        match.matched = true;
        match.value = entry.size;
        break;
      }
    }
    std::optional<std::uint64_t> next = base::try_mul(stride, match.size);
    stride = next.value_or(std::numeric_limits<std::uint64_t>::max());
  }
  std::vector<std::uint64_t> sizes;
  for (const StrideMatch &match : matches) sizes.push_back(match.size);
  utils::MultiProduct positions(NPU_TRY(slice_walk_ranges(sizes)));
  const std::vector<std::int64_t> spread =
      NPU_TRY(slice_walk_offsets(ir_common::StridedShape{matched_stride_axes(matches), 0}));
  std::vector<isa::SliceBitmap> masks;
  while (std::optional<std::vector<std::uint64_t>> at = positions.next()) {
    std::int64_t slice = 0;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      // Bounded by the walk: below kSlices x kSlices.
      if (!matches[i].matched) slice += static_cast<std::int64_t>((*at)[i]) * matches[i].stride;
    }
    isa::SliceBitmap mask;
    for (std::int64_t offset : spread) NPU_TRY(add_source_slice(mask, slice + offset));
    masks.push_back(mask);
  }
  return SliceMasks{std::move(masks)};
}

// Output slice i reads every slice of the target walk's i-th offset plus an
// offset of the in-slice broadcast walk; absent when each reads just itself.
base::Result<SliceMasks> custom_masks(const ir_common::MultiShape &input,
                                      const broadcast_kind::CustomBroadcast &kind) {
  using ir_common::AxisClass;
  const ir_common::StridedShape target = NPU_TRY(
      ir_common::project_class(input, kind.target_partitioning_shape, AxisClass::Partitioning, 1));
  const ir_common::StridedShape in_slice = NPU_TRY(ir_common::project_classes(
      input, kind.in_slice_broadcast_axes, {{AxisClass::Partitioning, 1}}, {AxisClass::InSlice},
      false, 1, false));
  const std::vector<std::int64_t> target_offsets = NPU_TRY(slice_walk_offsets(target));
  const std::vector<std::int64_t> in_slice_offsets = NPU_TRY(slice_walk_offsets(in_slice));
  std::vector<isa::SliceBitmap> masks;
  bool identity = true;
  for (std::size_t i = 0; i < target_offsets.size(); ++i) {
    isa::SliceBitmap mask;
    for (std::int64_t offset : in_slice_offsets) {
      // Both walks stay within kSlices positions of at most 64-bit strides
      // that passed the checked sums above; their sum is checked again.
      std::optional<std::int64_t> slice = base::try_add(target_offsets[i], offset);
      if (!slice) return slice_walk_too_long(kSlices);
      NPU_TRY(add_source_slice(mask, *slice));
    }
    identity = identity && mask.is_set(i) && mask.count() == 1;
    masks.push_back(mask);
  }
  if (identity) return SliceMasks{};
  return SliceMasks{std::move(masks)};
}

}  // namespace

base::Result<SliceMasks> FetchNetwork::slice_source_masks() const {
  if (const auto *kind = std::get_if<broadcast_kind::CustomDim1Broadcast>(&broadcast_kind.value)) {
    return custom_dim1_masks(input_shape, *kind);
  }
  if (const auto *kind = std::get_if<broadcast_kind::CustomBroadcast>(&broadcast_kind.value)) {
    return custom_masks(input_shape, *kind);
  }
  return SliceMasks{};
}

}  // namespace npu::tu
