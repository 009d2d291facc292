#pragma once
// How a fetch network lays packets out into flits: the ten broadcast kinds with
// their parameters, the axis groups of the custom dim-1 broadcast, the names
// the network gives to the axes it groups, and the error of a packet the
// network cannot carry. Read, kept, written back and printed; the network's
// derivations interpret them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/types/display.h"

namespace npu::tu {

// One group of partitioning axes to broadcast: `size` positions from the
// partitioning stride `class_stride`; a `slice_size` other than 1 also makes
// the group's first `slice_size` positions an in-slice axis.
struct CustomBroadcastAxisInfo {
  std::uint64_t class_stride = 0;
  std::uint64_t size = 0;
  std::uint64_t slice_size = 0;
  bool operator==(const CustomBroadcastAxisInfo &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CustomBroadcastAxisInfo>(
        "CustomBroadcastAxisInfo", field("class_stride", &CustomBroadcastAxisInfo::class_stride),
        field("size", &CustomBroadcastAxisInfo::size),
        field("slice_size", &CustomBroadcastAxisInfo::slice_size));
  }
};

// The kinds. The partitioning class is seen as three nested groups: DIM0 (the
// innermost dim0_volume positions), DIM1 (the next dim1_volume groups of those)
// and DIM2 (the rest); dim0_chunk_volume packets form one in-slice chunk;
// tile_label names the tiled axis a broadcast creates.
namespace broadcast_kind {
struct Direct {
  bool operator==(const Direct &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Direct>("Direct"); }
};
struct Transpose {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  bool operator==(const Transpose &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Transpose>("Transpose", field("dim0_volume", &Transpose::dim0_volume),
                             field("dim1_volume", &Transpose::dim1_volume));
  }
};
struct Dim0Broadcast {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  std::uint64_t dim0_chunk_volume = 0;
  std::optional<ir_common::AxisTagLabel> tile_label;
  bool operator==(const Dim0Broadcast &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Dim0Broadcast>("Dim0Broadcast", field("dim0_volume", &Dim0Broadcast::dim0_volume),
                                 field("dim1_volume", &Dim0Broadcast::dim1_volume),
                                 field("dim0_chunk_volume", &Dim0Broadcast::dim0_chunk_volume),
                                 field("tile_label", &Dim0Broadcast::tile_label));
  }
};
struct Dim1Broadcast {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  std::uint64_t dim0_chunk_volume = 0;
  std::optional<ir_common::AxisTagLabel> tile_label;
  bool operator==(const Dim1Broadcast &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Dim1Broadcast>("Dim1Broadcast", field("dim0_volume", &Dim1Broadcast::dim0_volume),
                                 field("dim1_volume", &Dim1Broadcast::dim1_volume),
                                 field("dim0_chunk_volume", &Dim1Broadcast::dim0_chunk_volume),
                                 field("tile_label", &Dim1Broadcast::tile_label));
  }
};
struct InterTranspose {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  std::uint64_t dim0_chunk_volume = 0;
  bool operator==(const InterTranspose &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<InterTranspose>("InterTranspose",
                                  field("dim0_volume", &InterTranspose::dim0_volume),
                                  field("dim1_volume", &InterTranspose::dim1_volume),
                                  field("dim0_chunk_volume", &InterTranspose::dim0_chunk_volume));
  }
};
struct TransposedDim1Broadcast {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  std::uint64_t dim0_chunk_volume = 0;
  std::optional<ir_common::AxisTagLabel> tile_label;
  bool operator==(const TransposedDim1Broadcast &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TransposedDim1Broadcast>(
        "TransposedDim1Broadcast", field("dim0_volume", &TransposedDim1Broadcast::dim0_volume),
        field("dim1_volume", &TransposedDim1Broadcast::dim1_volume),
        field("dim0_chunk_volume", &TransposedDim1Broadcast::dim0_chunk_volume),
        field("tile_label", &TransposedDim1Broadcast::tile_label));
  }
};
struct Dim1Leftward {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  bool operator==(const Dim1Leftward &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Dim1Leftward>("Dim1Leftward", field("dim0_volume", &Dim1Leftward::dim0_volume),
                                field("dim1_volume", &Dim1Leftward::dim1_volume));
  }
};
struct Dim1Rightward {
  std::uint64_t dim0_volume = 0;
  std::uint64_t dim1_volume = 0;
  bool operator==(const Dim1Rightward &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Dim1Rightward>("Dim1Rightward", field("dim0_volume", &Dim1Rightward::dim0_volume),
                                 field("dim1_volume", &Dim1Rightward::dim1_volume));
  }
};
// Entries outermost first.
struct CustomDim1Broadcast {
  std::vector<CustomBroadcastAxisInfo> broadcast_axes;
  std::uint64_t dim0_chunk_volume = 0;
  bool operator==(const CustomDim1Broadcast &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CustomDim1Broadcast>(
        "CustomDim1Broadcast", field("broadcast_axes", &CustomDim1Broadcast::broadcast_axes),
        field("dim0_chunk_volume", &CustomDim1Broadcast::dim0_chunk_volume));
  }
};
// The target layout itself: the output's partitioning axes (class
// Partitioning) and the partitioning axes copied into every slice (class
// InSlice).
struct CustomBroadcast {
  ir_common::MultiShape target_partitioning_shape;
  ir_common::MultiShape in_slice_broadcast_axes;
  bool operator==(const CustomBroadcast &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CustomBroadcast>(
        "CustomBroadcast",
        field("target_partitioning_shape", &CustomBroadcast::target_partitioning_shape),
        field("in_slice_broadcast_axes", &CustomBroadcast::in_slice_broadcast_axes));
  }
};
}  // namespace broadcast_kind

struct BroadcastKind {
  std::variant<broadcast_kind::Direct, broadcast_kind::Transpose, broadcast_kind::Dim0Broadcast,
               broadcast_kind::Dim1Broadcast, broadcast_kind::InterTranspose,
               broadcast_kind::TransposedDim1Broadcast, broadcast_kind::Dim1Leftward,
               broadcast_kind::Dim1Rightward, broadcast_kind::CustomDim1Broadcast,
               broadcast_kind::CustomBroadcast>
      value;

  // The variant's number, 0 (Direct) to 9 (CustomBroadcast).
  std::size_t index() const { return value.index(); }

  bool operator==(const BroadcastKind &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<BroadcastKind>(field("value", &BroadcastKind::value));
  }
};
NPU_DECLARE_FORMS(CustomBroadcastAxisInfo)
NPU_DECLARE_FORMS(BroadcastKind)

struct FetchNetworkAxisLabel;
namespace fetch_network_axis_label {
struct DIM2 {
  bool operator==(const DIM2 &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<DIM2>("DIM2"); }
};
struct DIM1 {
  bool operator==(const DIM1 &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<DIM1>("DIM1"); }
};
struct DIM0 {
  bool operator==(const DIM0 &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<DIM0>("DIM0"); }
};
struct InSliceHead {
  bool operator==(const InSliceHead &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<InSliceHead>("InSliceHead"); }
};
struct InSliceDIM1Chunk {
  bool operator==(const InSliceDIM1Chunk &) const = default;
  static constexpr auto describe() {
    return base::fields::unit_record<InSliceDIM1Chunk>("InSliceDIM1Chunk");
  }
};
struct InSliceDIM0Chunk {
  bool operator==(const InSliceDIM0Chunk &) const = default;
  static constexpr auto describe() {
    return base::fields::unit_record<InSliceDIM0Chunk>("InSliceDIM0Chunk");
  }
};
// One output axis made of the listed groups, named by the optional tile label.
struct Tiled {
  std::vector<FetchNetworkAxisLabel> labels;
  std::optional<ir_common::AxisTagLabel> tile_label;
  bool operator==(const Tiled &other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Tiled>("Tiled", field("0", &Tiled::labels), field("1", &Tiled::tile_label));
  }
};
}  // namespace fetch_network_axis_label

// The names of the axes the fetch network groups.
struct FetchNetworkAxisLabel {
  std::variant<fetch_network_axis_label::DIM2, fetch_network_axis_label::DIM1,
               fetch_network_axis_label::DIM0, fetch_network_axis_label::InSliceHead,
               fetch_network_axis_label::InSliceDIM1Chunk,
               fetch_network_axis_label::InSliceDIM0Chunk, fetch_network_axis_label::Tiled>
      value;

  // The alias text an axis so named carries: the variant's name ("Tiled" for
  // every Tiled value).
  std::string_view text() const;
  ir_common::AxisTagLabel axis_label() const { return ir_common::AxisTagLabel(text()); }

  bool operator==(const FetchNetworkAxisLabel &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FetchNetworkAxisLabel>(field("value", &FetchNetworkAxisLabel::value));
  }
};
NPU_DECLARE_FORMS(FetchNetworkAxisLabel)

// The two fixed alias texts of the construction besides the labels above.
inline constexpr std::string_view kPacketAxisLabel = "fn_packet";
inline constexpr std::string_view kCustomBroadcastAxisLabel = "custom_br_axis";

// A packet of no SRAM word, or of more words than the hardware counts.
struct UnsupportedBroadcastKind {
  std::uint64_t words_per_packet = 0;
  bool operator==(const UnsupportedBroadcastKind &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<UnsupportedBroadcastKind>(
        "UnsupportedBroadcastKind",
        field("words_per_packet", &UnsupportedBroadcastKind::words_per_packet));
  }
};
// "unsupported broadcast kind, words_per_packet = " and the number.
void display(std::string &out, const UnsupportedBroadcastKind &error);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::UnsupportedBroadcastKind);
