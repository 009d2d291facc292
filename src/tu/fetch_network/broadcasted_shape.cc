// The broadcasted shape of a fetch network under construction: for each
// broadcast kind, the layout its packets take after the network, made from
// the labelled groups of the packed input shape or from the kind's own axes.
#include <fmt/format.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/pack.h"
#include "ir_common/shapes/buffer_rules.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_network/labelled_axis.h"
#include "tu/fetch_network/messages.h"

namespace npu::tu {

namespace {

using ir_common::AxisClass;
using ir_common::AxisList;
using ir_common::MultiShape;
using ir_common::MultiShapeAxis;
namespace bk = broadcast_kind;
namespace fl = fetch_network_axis_label;

using LabelList = std::vector<FetchNetworkAxisLabel>;

base::Result<std::uint64_t> fn_layout_product(std::uint64_t a, std::uint64_t b,
                                              std::string_view what) {
  std::optional<std::uint64_t> product = base::try_mul(a, b);
  if (!product) {
    return base::make_error(fmt::format(fmt::runtime(message::kFetchNetworkOverflow), what));
  }
  return *product;
}

// The axis a plain label names, in Partitioning, then InSlice.
base::Result<const MultiShapeAxis *> fn_labelled_axis(const MultiShape &shape,
                                                      const FetchNetworkAxisLabel &label) {
  base::Result<ir_common::AxisAt> at = labelled_axis(shape, label.text());
  if (!at) {
    return base::make_error(std::string(message::kCannotFindPackedAxes) +
                            base::debug_string(label));
  }
  return &ir_common::axis_at(shape, *at);
}

// A tile axis of the kind's tile label spanning the labelled groups.
base::Result<MultiShapeAxis> fn_tile_axis(const MultiShape &shape, const LabelList &labels,
                                          const ir_common::AxisTagLabel &tile_label) {
  std::uint64_t size = 1;
  for (const FetchNetworkAxisLabel &label : labels) {
    const MultiShapeAxis *axis = NPU_TRY(fn_labelled_axis(shape, label));
    size = NPU_TRY(fn_layout_product(size, axis->valid_size(), "the tiled axis"));
  }
  return ir_common::new_axis({ir_common::axis_kind::Tile{false}},
                             ir_common::AxisTag::label_stride(tile_label, 1), 0, size);
}

// One packed axis of the labelled groups, each a fresh axis of its own kind
// named after its tag. A packed group has no kind of its own and counts as
// an axis of the tensor.
base::Result<MultiShapeAxis> fn_untitled_tile_axis(const MultiShape &shape,
                                                   const LabelList &labels) {
  AxisList parts;
  for (const FetchNetworkAxisLabel &label : labels) {
    const MultiShapeAxis *axis = NPU_TRY(fn_labelled_axis(shape, label));
    std::optional<ir_common::ConstPlainParts> plain = ir_common::plain_parts(*axis);
    ir_common::AxisKind kind =
        plain ? *plain->kind : ir_common::AxisKind{ir_common::axis_kind::Orig{}};
    ir_common::AxisTagLabel name(ir_common::to_string(ir_common::tag(*axis)));
    parts.push_back(ir_common::new_axis(std::move(kind),
                                        ir_common::AxisTag::label_stride(std::move(name), 1), 0,
                                        axis->valid_size()));
  }
  return ir_common::pack_axes(std::move(parts));
}

base::Result<MultiShapeAxis> fn_axis_for_label(const MultiShape &shape,
                                               const FetchNetworkAxisLabel &label) {
  if (const auto *tiled = std::get_if<fl::Tiled>(&label.value)) {
    if (tiled->tile_label) return fn_tile_axis(shape, tiled->labels, *tiled->tile_label);
    return fn_untitled_tile_axis(shape, tiled->labels);
  }
  const MultiShapeAxis *axis = NPU_TRY(fn_labelled_axis(shape, label));
  return *axis;
}

// Partitioning axes span whole powers of two.
base::Result<MultiShapeAxis> fn_power_of_two_axis(MultiShapeAxis axis,
                                                  ir_common::Packing &packing) {
  const std::uint64_t size = ir_common::next_power_of_two(axis.valid_size());
  if (size == 0) {
    return base::make_error(
        fmt::format(fmt::runtime(message::kFetchNetworkOverflow), "a partitioning axis"));
  }
  return ir_common::new_projected(&packing, std::move(axis), 1, 0, size);
}

FetchNetworkAxisLabel fn_tiled(LabelList labels,
                               const std::optional<ir_common::AxisTagLabel> &tile_label) {
  return {fl::Tiled{std::move(labels), tile_label}};
}

struct FnLabelLayout {
  LabelList partitioning;
  LabelList in_slice;
};

// The label lists of the kinds laid out by their labelled groups.
FnLabelLayout fn_layout_of(const bk::Transpose &) {
  return {{{fl::DIM2{}}, {fl::DIM0{}}, {fl::DIM1{}}}, {{fl::InSliceHead{}}}};
}
FnLabelLayout fn_layout_of(const bk::Dim0Broadcast &k) {
  return {{{fl::DIM2{}}, fn_tiled({{fl::DIM0{}}, {fl::DIM1{}}}, k.tile_label)},
          {{fl::InSliceHead{}}, {fl::DIM1{}}, {fl::InSliceDIM0Chunk{}}, {fl::DIM0{}}}};
}
FnLabelLayout fn_layout_of(const bk::Dim1Broadcast &k) {
  return {{{fl::DIM2{}}, fn_tiled({{fl::DIM1{}}}, k.tile_label), {fl::DIM0{}}},
          {{fl::InSliceHead{}}, {fl::DIM1{}}, {fl::InSliceDIM0Chunk{}}}};
}
FnLabelLayout fn_layout_of(const bk::InterTranspose &) {
  return {{{fl::DIM2{}}, {fl::InSliceDIM1Chunk{}}, {fl::DIM0{}}},
          {{fl::InSliceHead{}}, {fl::InSliceDIM0Chunk{}}, {fl::DIM1{}}}};
}
FnLabelLayout fn_layout_of(const bk::TransposedDim1Broadcast &k) {
  return {{{fl::DIM2{}}, fn_tiled({{fl::DIM0{}}}, k.tile_label), {fl::DIM1{}}},
          {{fl::InSliceHead{}}, {fl::InSliceDIM0Chunk{}}, {fl::DIM0{}}}};
}

// DIM1 of Dim1Leftward and Dim1Rightward loses one group: the first, with
// the rest padded to a power of two, or the last, with one position of
// padding after the rest.
base::Result<MultiShape> fn_shifted_dim1(MultiShape shape, bool leftward) {
  const std::uint64_t dim1 = NPU_TRY(labelled_axis_size(shape, "DIM1"));
  if (dim1 < 3) return base::make_error(std::string(message::kOutputDim1TooSmall));
  const ir_common::AxisAt at =
      NPU_TRY(ir_common::find_axis(shape, AxisClass::Partitioning, "DIM1"));
  MultiShapeAxis &axis = ir_common::axis_at(shape, at);
  NPU_TRY(ir_common::slice(axis, &shape.packing, leftward ? 1 : 0, dim1 - 1));
  if (leftward) {
    ir_common::align(axis, ir_common::next_power_of_two(axis.valid_size()));
  } else {
    ir_common::pad(axis, 0, 1);
  }
  return shape;
}

// The group of partitioning positions becomes a tile axis, and a copy of its
// first slice_size positions an in-slice axis just outside the packet.
base::Result<MultiShape> fn_custom_dim1_layout(MultiShape shape,
                                               const CustomBroadcastAxisInfo &entry) {
  const std::uint64_t limit =
      NPU_TRY(fn_layout_product(entry.class_stride, entry.size, "the CustomDim1Broadcast group"));
  // Packing divides by both strides.
  if (limit == 0) return base::make_error(std::string(base::panic_text::kDivideByZero));
  const ir_common::AxisAt at = NPU_TRY(ir_common::pack(
      shape, AxisClass::Partitioning, entry.class_stride, limit, kCustomBroadcastAxisLabel, true));
  MultiShapeAxis group = ir_common::axis_at(shape, at);
  ir_common::axis_at(shape, at) = ir_common::new_axis(
      {ir_common::axis_kind::Tile{false}},
      ir_common::AxisTag::label_stride(
          ir_common::AxisTagLabel(ir_common::to_string(ir_common::tag(group))), 1),
      0, group.valid_size());
  if (entry.slice_size != 1) {
    NPU_TRY(ir_common::slice(group, &shape.packing, 0, entry.slice_size));
    const ir_common::AxisAt packet =
        NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, kPacketAxisLabel));
    NPU_TRY(ir_common::push_axis(shape, AxisClass::InSlice, packet.index, std::move(group)));
  }
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::Partitioning, kCustomBroadcastAxisLabel));
  return shape;
}

// The target's partitioning axes in place of the input's, and the broadcast
// axes just outside the packet.
base::Result<MultiShape> fn_custom_layout(MultiShape shape, const bk::CustomBroadcast &kind) {
  const ir_common::ClassView partitioning =
      NPU_TRY(ir_common::get_class(shape, AxisClass::Partitioning));
  partitioning.axes(shape) =
      ir_common::axes(kind.target_partitioning_shape, AxisClass::Partitioning);
  const ir_common::AxisAt packet =
      NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, kPacketAxisLabel));
  std::size_t position = packet.index;
  for (const MultiShapeAxis &axis :
       ir_common::axes(kind.in_slice_broadcast_axes, AxisClass::InSlice)) {
    NPU_TRY(ir_common::push_axis(shape, AxisClass::InSlice, position++, axis));
  }
  return shape;
}

}  // namespace

base::Result<MultiShape> FetchNetwork::layout_by_labels(const MultiShape &shape,
                                                        const LabelList &partitioning,
                                                        const LabelList &in_slice) {
  MultiShape result = shape;
  AxisList partitioning_axes;
  for (const FetchNetworkAxisLabel &label : partitioning) {
    MultiShapeAxis axis = NPU_TRY(fn_axis_for_label(shape, label));
    partitioning_axes.push_back(NPU_TRY(fn_power_of_two_axis(std::move(axis), result.packing)));
  }
  AxisList in_slice_axes;
  for (const FetchNetworkAxisLabel &label : in_slice) {
    in_slice_axes.push_back(NPU_TRY(fn_axis_for_label(shape, label)));
  }
  const ir_common::AxisAt packet =
      NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, kPacketAxisLabel));
  in_slice_axes.push_back(ir_common::axis_at(shape, packet));

  const ir_common::ClassView partitioning_class =
      NPU_TRY(ir_common::get_class(result, AxisClass::Partitioning));
  partitioning_class.axes(result) = std::move(partitioning_axes);
  const ir_common::ClassView in_slice_class =
      NPU_TRY(ir_common::get_class(result, AxisClass::InSlice));
  in_slice_class.axes(result) = std::move(in_slice_axes);

  for (const FetchNetworkAxisLabel &label : partitioning) {
    NPU_TRY(ir_common::remove_alias(result, AxisClass::Partitioning, label.text()));
  }
  for (const FetchNetworkAxisLabel &label : in_slice) {
    NPU_TRY(ir_common::remove_alias(result, AxisClass::InSlice, label.text()));
  }
  return result;
}

base::Status FetchNetwork::fill_broadcasted_shape() {
  broadcasted_shape = NPU_TRY(std::visit(
      [&](const auto &kind) -> base::Result<MultiShape> {
        using Kind = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, bk::Direct>) {
          return input_shape;
        } else if constexpr (std::is_same_v<Kind, bk::Dim1Leftward> ||
                             std::is_same_v<Kind, bk::Dim1Rightward>) {
          return fn_shifted_dim1(packed_input_shape.shape, std::is_same_v<Kind, bk::Dim1Leftward>);
        } else if constexpr (std::is_same_v<Kind, bk::CustomDim1Broadcast>) {
          if (kind.broadcast_axes.size() > 1) {
            return base::make_error(std::string(message::kNotYetImplemented));
          }
          if (kind.broadcast_axes.empty()) return input_shape;
          return fn_custom_dim1_layout(input_shape, kind.broadcast_axes.front());
        } else if constexpr (std::is_same_v<Kind, bk::CustomBroadcast>) {
          return fn_custom_layout(input_shape, kind);
        } else {
          FnLabelLayout layout = fn_layout_of(kind);
          return layout_by_labels(packed_input_shape.shape, layout.partitioning, layout.in_slice);
        }
      },
      broadcast_kind.value));
  return {};
}

}  // namespace npu::tu
