// Building a fetch network from the buffer shape of its data in SRAM and a
// broadcast kind: the input multi-shape with its packet axis, the packed input
// shape in which the groups the kind moves carry their labels, then the
// broadcasted and output layouts and the broadcast check.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "base/trace.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/multi_shape/pack.h"
#include "ir_common/shapes/buffer_rules.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_network/messages.h"

namespace npu::tu {

namespace {

using ir_common::AxisClass;
using ir_common::MultiShape;

// The grouping of the kinds that rearrange labelled groups: DIM0 of `dim0`
// partitioning positions, DIM1 of `dim1` such groups, and for the kinds that
// have one a chunk of `chunk` packets (for InterTranspose also `dim1` chunks).
struct FnGroupParams {
  std::uint64_t dim0 = 0;
  std::uint64_t dim1 = 0;
  std::optional<std::uint64_t> chunk;
  bool inter_transpose = false;
};

// None for Direct and the two custom kinds, whose packed input shape is the
// input itself.
std::optional<FnGroupParams> fn_group_params(const BroadcastKind &kind) {
  namespace bk = broadcast_kind;
  return std::visit(
      [](const auto &k) -> std::optional<FnGroupParams> {
        using Kind = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<Kind, bk::Direct> ||
                      std::is_same_v<Kind, bk::CustomDim1Broadcast> ||
                      std::is_same_v<Kind, bk::CustomBroadcast>) {
          return std::nullopt;
        } else if constexpr (requires { k.dim0_chunk_volume; }) {
          return FnGroupParams{k.dim0_volume, k.dim1_volume, k.dim0_chunk_volume,
                               std::is_same_v<Kind, bk::InterTranspose>};
        } else {
          return FnGroupParams{k.dim0_volume, k.dim1_volume, std::nullopt, false};
        }
      },
      kind.value);
}

base::ErrorReport fn_divide_by_zero() {
  return base::make_error(std::string(base::panic_text::kDivideByZero));
}

base::Result<std::uint64_t> fn_product(std::uint64_t a, std::uint64_t b, std::string_view what) {
  std::optional<std::uint64_t> product = base::try_mul(a, b);
  if (!product) {
    return base::make_error(fmt::format(fmt::runtime(message::kFetchNetworkOverflow), what));
  }
  return *product;
}

// Packing divides by both strides.
base::Status fn_pack(MultiShape &shape, AxisClass axis_class, std::uint64_t base_stride,
                     std::uint64_t limit_stride, std::string_view label) {
  if (base_stride == 0 || limit_stride == 0) return fn_divide_by_zero();
  NPU_TRY(ir_common::pack(shape, axis_class, base_stride, limit_stride, label,
                          /*both_aliases=*/true));
  return {};
}

// Groups the partitioning class into DIM0, DIM1 and DIM2 and the in-slice
// class into the chunks and the head outside the packet. Packing keeps the
// volume of a class, so both volumes are checked against the kind before any
// group is packed: a kind larger than its input is refused as such rather
// than by the packing it cannot satisfy.
base::Result<MultiShape> fn_pack_groups(MultiShape shape, const FnGroupParams &params,
                                        const BroadcastKind &kind) {
  // A zero group or chunk makes O or H zero, which nothing can be divided by.
  if (params.dim0 == 0 || params.dim1 == 0 || params.chunk == std::uint64_t{0}) {
    return fn_divide_by_zero();
  }
  const std::uint64_t dim0 = params.dim0;
  const std::uint64_t outer = NPU_TRY(fn_product(dim0, params.dim1, "dim0_volume x dim1_volume"));
  const ir_common::AxisAt packet_at =
      NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, kPacketAxisLabel));
  const std::uint64_t packet = ir_common::axis_at(shape, packet_at).valid_size();
  if (packet == 0) return fn_divide_by_zero();
  std::uint64_t chunk_end = packet;
  std::uint64_t head = packet;
  if (params.chunk) {
    chunk_end = NPU_TRY(fn_product(packet, *params.chunk, "the in-slice chunk"));
    head = params.inter_transpose
               ? NPU_TRY(fn_product(chunk_end, params.dim1, "the in-slice chunks"))
               : chunk_end;
  }
  // Counted with checked arithmetic: a wrapped class volume could pass the bounds below.
  const std::uint64_t partitioning =
      NPU_TRY(ir_common::try_class_volume(shape, AxisClass::Partitioning));
  const std::uint64_t in_slice = NPU_TRY(ir_common::try_class_volume(shape, AxisClass::InSlice));
  if (partitioning < outer || in_slice < head) {
    return base::make_error(std::string(message::kInvalidBroadcastKind) + base::debug_string(kind));
  }

  NPU_TRY(fn_pack(shape, AxisClass::Partitioning, 1, dim0, "DIM0"));
  NPU_TRY(fn_pack(shape, AxisClass::Partitioning, dim0, outer, "DIM1"));
  if (params.chunk) {
    NPU_TRY(fn_pack(shape, AxisClass::InSlice, packet, chunk_end, "InSliceDIM0Chunk"));
    if (params.inter_transpose) {
      NPU_TRY(fn_pack(shape, AxisClass::InSlice, chunk_end, head, "InSliceDIM1Chunk"));
    }
  }
  // DIM2 covers the largest multiple of O the partitioning class holds.
  NPU_TRY(
      fn_pack(shape, AxisClass::Partitioning, outer, partitioning - partitioning % outer, "DIM2"));
  const std::uint64_t heads = in_slice / head;
  if (heads < 2) {
    NPU_TRY(ir_common::push_axis(
        shape, AxisClass::InSlice, 0,
        ir_common::with_both_aliases(ir_common::from_tag(ir_common::AxisTag::none(), 1),
                                     ir_common::AxisTagLabel("InSliceHead"))));
  } else {
    NPU_TRY(fn_pack(shape, AxisClass::InSlice, head, head * heads, "InSliceHead"));
  }
  return shape;
}

}  // namespace

base::Result<FetchNetwork> FetchNetwork::build(ir_common::BufferShape buffer,
                                               ir_common::ElementType element_type,
                                               BroadcastKind kind, std::uint64_t num_channels,
                                               bool auto_merge) {
  const std::string target(message::kTraceTarget);
  NPU_TRACE(base::TraceLevel::Debug, target,
            std::string(message::kTraceInputShape) + base::debug_string(buffer), {});
  NPU_TRACE(base::TraceLevel::Debug, target,
            std::string(message::kTraceBroadcastKind) + base::debug_string(kind), {});

  const std::optional<std::uint64_t> aligned_tail = ir_common::try_aligned_tail_volume(buffer);
  if (!aligned_tail) {
    return base::make_error(
        fmt::format(fmt::runtime(message::kFetchNetworkOverflow), "the aligned tail volume"));
  }
  const std::uint64_t packet_volume = *aligned_tail;
  // A packet of no element fills no SRAM word: refused as the check would,
  // before the conversion meets a tail it cannot cut.
  if (packet_volume == 0) {
    return base::make_error(ir_common::to_string(UnsupportedBroadcastKind{0}));
  }
  // Bare conversion is the merging one.
  MultiShape input = NPU_TRY(ir_common::try_from_buffer_shape(buffer, /*bare=*/auto_merge));
  NPU_TRY(fn_pack(input, AxisClass::InSlice, 1, packet_volume, kPacketAxisLabel));

  FetchNetworkInputShape packed{input};
  if (std::optional<FnGroupParams> params = fn_group_params(kind)) {
    packed.shape = NPU_TRY(fn_pack_groups(std::move(packed.shape), *params, kind));
  }
  NPU_TRACE(base::TraceLevel::Debug, target,
            std::string(message::kTracePackedInputShape) + ir_common::to_string(packed.shape), {});

  FetchNetwork network;
  network.element_type = std::move(element_type);
  network.input_shape = std::move(input);
  network.packed_input_shape = std::move(packed);
  network.broadcast_kind = std::move(kind);
  network.num_channels = num_channels;
  network.packet_volume = packet_volume;
  network.flit_aligned_packet_volume = 0;
  network.auto_merge = auto_merge;
  NPU_TRY(network.fill_broadcasted_shape());
  NPU_TRY(network.fill_output_shape());
  NPU_TRY(network.check_broadcast());
  return network;
}

}  // namespace npu::tu
