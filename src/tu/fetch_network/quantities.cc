// The packet and flit arithmetic of a fetch network against the hardware
// configuration, its dim-0 chunk size, broadcast mode and buffer shapes.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include "base/checked.h"
#include "base/int_math.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/multi_shape/projection.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_network/labelled_axis.h"
#include "tu/fetch_network/messages.h"

namespace npu::tu {

namespace {

// Packet words are counted in 16 bits.
constexpr std::uint64_t kMaxWordsPerPacket = 65535;
// No element type takes more than eight bytes.
constexpr std::uint64_t kMaxElementBytes = 8;

// Callers return this report in place of a number that would have wrapped at 64 bits; `what` names
// the quantity for the message.
base::ErrorReport fetch_network_overflow(std::string_view what) {
  return base::make_error(fmt::format(fmt::runtime(message::kFetchNetworkOverflow), what));
}

// The size of a dim-0 chunk when the broadcast spreads over at least two
// groups, else 1.
std::uint64_t chunk_if_spread(std::uint64_t spread, std::uint64_t dim0_chunk_volume) {
  // A spread of 0 or 1 gives 1 whatever the chunk volume: volume 8 yields 8 at spread 4 but 1 at
  // spread 1.
  return spread >= 2 ? dim0_chunk_volume : 1;
}

// The widest span, in partitioning positions, over which the target axes of
// a CustomBroadcast leave the input's contiguous order: walking the projection
// from its innermost axis, the running volume at every axis whose stride
// breaks the contiguous chain; 1 when none does.
base::Result<std::uint64_t> custom_broadcast_span(const ir_common::StridedShape &projection) {
  // Sizes 4, 2, 2 with strides 1, 8, 4, innermost first: the first axis is contiguous and running
  // becomes 4; stride 8 differs from 4, so span is 8; stride 4 differs from 8, so span ends at 16.
  std::uint64_t running = 1;
  std::uint64_t span = 1;
  bool broken = false;
  for (auto axis = projection.axes.rbegin(); axis != projection.axes.rend(); ++axis) {
    // The sign is tested before the cast, since a negative stride would turn into a huge unsigned
    // one; it counts as a break.
    const bool contiguous =
        axis->stride >= 0 && static_cast<std::uint64_t>(axis->stride) == running;
    // Contiguous axes multiply in as well, because the next axis is compared with the volume of
    // everything inside it.
    std::optional<std::uint64_t> next = base::try_mul(running, axis->size);
    if (!next) return fetch_network_overflow("the CustomBroadcast target volume");
    running = *next;
    if (!contiguous) {
      // The first break replaces the initial 1 outright, which matters only for an axis of size 0:
      // the span is then 0, not 1.
      span = broken ? std::max(span, running) : running;
      broken = true;
    }
  }
  return span;
}

// The mode code of the kinds configured by their two dimensions.
template <class Kind>
constexpr std::uint8_t fixed_mode_code() {
  namespace bk = broadcast_kind;
  // Codes 0 and 8 are missing here because broadcast_mode picks them itself for Direct and the two
  // custom kinds.
  if constexpr (std::is_same_v<Kind, bk::Dim0Broadcast>) {
    return 1;
  } else if constexpr (std::is_same_v<Kind, bk::Dim1Broadcast>) {
    return 2;
  } else if constexpr (std::is_same_v<Kind, bk::Dim1Leftward>) {
    return 3;
  } else if constexpr (std::is_same_v<Kind, bk::Dim1Rightward>) {
    return 4;
  } else if constexpr (std::is_same_v<Kind, bk::Transpose>) {
    return 5;
  } else if constexpr (std::is_same_v<Kind, bk::InterTranspose>) {
    return 6;
  } else {
    // A kind added to the variant without a branch of its own stops the build here and cannot slip
    // through with code 9.
    static_assert(std::is_same_v<Kind, bk::TransposedDim1Broadcast>);
    return 9;
  }
}

}  // namespace

// Counts elements, not bytes: the whole elements one channel's width holds, times the channels, so
// 16 per channel over 4 channels make 64. Zero channels give 0 without an error, which
// fill_output_shape has to catch before aligning to it.
base::Result<std::uint64_t> FetchNetwork::flit_length() const {
  // A configuration may pass validation with a width that holds no whole element.
  const base::Result<std::size_t> per_channel =
      element_type.try_codegen_length_from_bytes(config::global_config().fetch_network_width);
  if (per_channel.is_error()) {
    return base::make_error(fmt::format(fmt::runtime(message::kFlitNotWholeElements),
                                        per_channel.error().message()));
  }
  std::optional<std::uint64_t> length = base::try_mul<std::uint64_t>(*per_channel, num_channels);
  if (!length) return fetch_network_overflow("flit_length");
  return *length;
}

// Goes from elements to bytes to SRAM words and demands an exact fit: 24 bytes are 3 words of 8
// bytes, but an error with words of 16.
base::Result<std::uint64_t> FetchNetwork::words_per_packet() const {
  // The size call below returns a plain number with no way to report overflow, so the volume is
  // bounded first for the widest element.
  if (packet_volume > std::numeric_limits<std::uint64_t>::max() / kMaxElementBytes) {
    return fetch_network_overflow("the packet's byte count");
  }
  const std::uint64_t bytes = element_type.codegen_size_in_bytes_with_length(packet_volume);
  const std::uint64_t word = config::global_config().sram_access_width;
  if (base::rem(bytes, word) != 0)
    return base::make_error(std::string(message::kPacketNotWholeWords));
  const std::uint64_t words = bytes / word;
  // An empty packet leaves no remainder and passes the check above, so zero words are caught here.
  if (words == 0 || words > kMaxWordsPerPacket) {
    return base::make_error(ir_common::to_string(UnsupportedBroadcastKind{words}));
  }
  return words;
}

// A partly filled last flit counts as a whole one: 10 words over 2 channels of 2 words each are 4
// words per flit, hence 3 flits. As words_per_packet refuses zero words, the result is at least 1.
base::Result<std::uint64_t> FetchNetwork::flits_per_packet() const {
  const std::uint64_t words = NPU_TRY(words_per_packet());
  const std::uint64_t words_per_channel =
      config::global_config().fetch_network_width_in_sram_accesses();
  std::optional<std::uint64_t> words_per_flit = base::try_mul(num_channels, words_per_channel);
  if (!words_per_flit) return fetch_network_overflow("the words of one flit");
  // Guards the division below; either no channels or a channel width of no words leads here.
  if (*words_per_flit == 0) {
    return base::make_error(
        fmt::format(fmt::runtime(message::kNoFlitsPerStep), num_channels, words_per_channel));
  }
  return base::div_ceil(words, *words_per_flit);
}

// Only InterTranspose derives its size, from the packed input shape and the packet's flits; the
// other kinds read volumes stored in the kind or answer 1. The register-file load check relies on
// this value for InterTranspose.
base::Result<std::uint64_t> FetchNetwork::dim0_chunk_size() const {
  namespace bk = broadcast_kind;
  const BroadcastKind &kind = broadcast_kind;
  if (std::holds_alternative<bk::InterTranspose>(kind.value)) {
    const ir_common::MultiShape &packed = packed_input_shape.shape;
    const std::uint64_t dim1 = NPU_TRY(labelled_axis_size(packed, "DIM1"));
    const std::uint64_t chunk = NPU_TRY(labelled_axis_size(packed, "InSliceDIM0Chunk"));
    // The DIM1 size is not part of the product; it is read only to refuse zero.
    if (dim1 == 0) return base::make_error(std::string(message::kZeroDim1Size));
    const std::uint64_t flits = NPU_TRY(flits_per_packet());
    // A chunk axis of 4 with 3 flits per packet gives 12.
    std::optional<std::uint64_t> size = base::try_mul(chunk, flits);
    if (!size) return fetch_network_overflow("the dim-0 chunk size");
    return *size;
  }
  if (const auto *k = std::get_if<bk::Dim0Broadcast>(&kind.value)) {
    return chunk_if_spread(k->dim1_volume, k->dim0_chunk_volume);
  }
  if (const auto *k = std::get_if<bk::Dim1Broadcast>(&kind.value)) {
    return chunk_if_spread(k->dim1_volume, k->dim0_chunk_volume);
  }
  // Here the dim-0 volume is the spread, where the two kinds above go by their dim-1 volume.
  if (const auto *k = std::get_if<bk::TransposedDim1Broadcast>(&kind.value)) {
    return chunk_if_spread(k->dim0_volume, k->dim0_chunk_volume);
  }
  if (const auto *k = std::get_if<bk::CustomDim1Broadcast>(&kind.value)) {
    return k->broadcast_axes.empty() ? 1 : k->dim0_chunk_volume;
  }
  // Kinds without a branch above, such as Direct or CustomBroadcast, have no chunking.
  return 1;
}

base::Result<BroadcastMode> FetchNetwork::broadcast_mode() const {
  namespace bk = broadcast_kind;
  return std::visit(
      [&](const auto &k) -> base::Result<BroadcastMode> {
        using Kind = std::remove_cvref_t<decltype(k)>;
        // Direct takes its first dimension from the configured slice count, not from the broadcast
        // kind.
        if constexpr (std::is_same_v<Kind, bk::Direct>) {
          return BroadcastMode{0, config::global_config().num_slices, 1};
        } else if constexpr (std::is_same_v<Kind, bk::CustomDim1Broadcast>) {
          if (k.broadcast_axes.empty()) {
            return base::make_error(std::string(message::kNoCustomBroadcastMode));
          }
          // The axis list has to run from outermost to innermost. With an outermost stride of 16
          // and size 4 and an innermost stride of 2, the extent is 64 and the mode is 8, 2, 32.
          const CustomBroadcastAxisInfo &outermost = k.broadcast_axes.front();
          const std::uint64_t innermost_stride = k.broadcast_axes.back().class_stride;
          if (innermost_stride == 0) {
            return base::make_error(std::string(message::kZeroInnermostClassStride));
          }
          std::optional<std::uint64_t> extent =
              base::try_mul(outermost.class_stride, outermost.size);
          if (!extent) return fetch_network_overflow("the CustomDim1Broadcast extent");
          return BroadcastMode{8, innermost_stride, *extent / innermost_stride};
        } else if constexpr (std::is_same_v<Kind, bk::CustomBroadcast>) {
          const ir_common::StridedShape projection = NPU_TRY(ir_common::project_class(
              input_shape, k.target_partitioning_shape, ir_common::AxisClass::Partitioning, 1));
          // The span becomes the first dimension, and the second stays 1.
          const std::uint64_t span = NPU_TRY(custom_broadcast_span(projection));
          const auto masks = NPU_TRY(slice_source_masks());
          // Only the presence of the masks counts. They are absent when each output slice reads
          // just itself, and the code is then 0, as for Direct.
          return BroadcastMode{static_cast<std::uint8_t>(masks ? 8 : 0), span, 1};
        } else {
          // A kind that reaches this branch must have both dim0_volume and dim1_volume, or the
          // visitor does not compile.
          return BroadcastMode{fixed_mode_code<Kind>(), k.dim0_volume, k.dim1_volume};
        }
      },
      broadcast_kind.value);
}

// Works on a copy, so the tail alignment stored in input_shape stays as it was; the conversion
// sees the packet volume instead.
base::Result<ir_common::BufferShape> FetchNetwork::input_shape_as_buffer_shape() const {
  ir_common::MultiShape shape = input_shape;
  shape.tail_alignment = packet_volume;
  return ir_common::buffer_shape_from_multi_shape(std::move(shape));
}

// Reads the two fields that fill_output_shape sets together, so a change to one needs the other
// refreshed. The flit alignment stored there is replaced by the padded packet: with flits of 8 and
// a packet padded to 16, the tail alignment is 16.
base::Result<ir_common::BufferShape> FetchNetwork::output_shape_as_buffer_shape() const {
  ir_common::MultiShape shape = output_shape;
  shape.tail_alignment = flit_aligned_packet_volume;
  return ir_common::buffer_shape_from_multi_shape(std::move(shape));
}

}  // namespace npu::tu
