#pragma once
// The fetch network of a tensor-unit execution, register-file load or store:
// how the packets the fetch sequencer reads are laid out into flits, possibly
// transposed or broadcast across slices. Held as read (or as built), never
// changed; the derivations below are what the blocks and commands ask of it.
//
// Networks come from compiler replies, so every derivation that can meet a
// record it cannot interpret (a missing labelled axis, a zero size, a failing
// projection) answers with an error report rather than stopping.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"
#include "isa/slice_bitmap.h"
#include "tu/fetch_network/broadcast_kind.h"

namespace npu::tu {

// The input shape with the axes a broadcast kind moves grouped under the
// labels of FetchNetworkAxisLabel.
struct FetchNetworkInputShape {
  ir_common::MultiShape shape;
  bool operator==(const FetchNetworkInputShape &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FetchNetworkInputShape>("FetchNetworkInputShape",
                                          field("shape", &FetchNetworkInputShape::shape));
  }
};
NPU_DECLARE_FORMS(FetchNetworkInputShape)

// The hardware broadcast configuration: a mode code and two dimensions.
struct BroadcastMode {
  std::uint8_t code = 0;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const BroadcastMode &) const = default;
};

struct FetchNetwork {
  // The in-slice class holds the packet as one packed axis aliased "fn_packet".
  ir_common::MultiShape input_shape;
  FetchNetworkInputShape packed_input_shape;
  ir_common::ElementType element_type;
  // Fetch channels that together form one flit.
  std::uint64_t num_channels = 0;
  BroadcastKind broadcast_kind;
  // Elements in one packet.
  std::uint64_t packet_volume = 0;
  // The output's packet axis padded to whole flits.
  std::uint64_t flit_aligned_packet_volume = 0;
  ir_common::MultiShape broadcasted_shape;
  // The broadcasted shape with the packet padded to whole flits and unpacked.
  ir_common::MultiShape output_shape;
  // The merge flag the input multi-shape was built with.
  bool auto_merge = false;

  // Elements per flit: the elements in fetch_network_width bytes times
  // num_channels. Fails when the product overflows.
  base::Result<std::uint64_t> flit_length() const;
  // SRAM words in one packet, 1..=65535. Fails when the packet is no whole
  // number of words, or with UnsupportedBroadcastKind's text.
  base::Result<std::uint64_t> words_per_packet() const;
  // Words per packet over the words of one flit, rounded up. Fails with the
  // words' error or for a flit of no words.
  base::Result<std::uint64_t> flits_per_packet() const;
  // Packets per dim-0 chunk, by kind; fails when an InterTranspose lacks its
  // DIM1 or InSliceDIM0Chunk axis, or DIM1 has size 0.
  base::Result<std::uint64_t> dim0_chunk_size() const;
  // Code 7 is never produced. Fails for a CustomDim1Broadcast without axes or
  // with an innermost class stride of 0, and when a CustomBroadcast's
  // projection fails.
  base::Result<BroadcastMode> broadcast_mode() const;
  // For the custom kinds, which input slices feed each output slice; absent
  // for the other kinds, for a CustomDim1Broadcast without axes and for a
  // CustomBroadcast in which every output slice reads only its own slice.
  // Only whether the list is present is used.
  base::Result<std::optional<std::vector<isa::SliceBitmap>>> slice_source_masks() const;
  // The input (output) shape with tail alignment packet_volume
  // (flit_aligned_packet_volume) as a buffer shape.
  base::Result<ir_common::BufferShape> input_shape_as_buffer_shape() const;
  base::Result<ir_common::BufferShape> output_shape_as_buffer_shape() const;
  // The rules every fetch network must pass; the first failure is the result.
  base::Status check_broadcast() const;

  // Every field is required; all failing fields are reported together.
  static base::Result<FetchNetwork, base::FromValueError> from_value(const base::JsonValue &value);

  bool operator==(const FetchNetwork &) const = default;
  // The stored form; the debug form is written by hand.
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FetchNetwork>(
        "FetchNetwork", field("input_shape", &FetchNetwork::input_shape),
        field("packed_input_shape", &FetchNetwork::packed_input_shape),
        field("element_type", &FetchNetwork::element_type),
        field("num_channels", &FetchNetwork::num_channels),
        field("broadcast_kind", &FetchNetwork::broadcast_kind),
        field("packet_volume", &FetchNetwork::packet_volume),
        field("flit_aligned_packet_volume", &FetchNetwork::flit_aligned_packet_volume),
        field("broadcasted_shape", &FetchNetwork::broadcasted_shape),
        field("output_shape", &FetchNetwork::output_shape),
        field("auto_merge", &FetchNetwork::auto_merge));
  }
};

// FetchNetwork { input_shape, packed_input_shape, broadcasted_shape,
// output_shape, flit_length, element_type, words_per_packet, broadcast_kind };
// a computed value that fails prints as the error placeholder.
void debug_fmt(base::DebugFormatter &f, const FetchNetwork &value);
void write_json(base::JsonWriter &w, const FetchNetwork &value);
base::Result<FetchNetwork, base::FromValueError> read_json(const base::JsonValue &value,
                                                           base::Tag<FetchNetwork>);
// Four lines: the kind and element type, the input, the broadcasted and the
// output shape with the channels and the flit length.
void display(std::string &out, const FetchNetwork &network);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::FetchNetwork);
