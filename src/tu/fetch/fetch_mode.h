#pragma once
// What a fetch sequencer fetches: its elements as they are, through indirect
// indices, through one or several look-up tables, or with zero points. Read,
// kept and written back; the derivations interpret it.

#include <cstdint>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/types/element_type.h"

namespace npu::ir_common {
struct TensorLike;
}  // namespace npu::ir_common

namespace npu::tu {

// Whether two buffers hold the same bytes in use (buffers have no equality of
// their own: a handle is a reference).
bool same_buffer_bytes(const ir_common::Buffer &a, const ir_common::Buffer &b);

// Bit (n - 1 - p) set: slot bit p of the n-bit slot number is broadcast.
struct BroadcastBitmap {
  std::uint64_t inner = 0;
  bool operator==(const BroadcastBitmap &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<BroadcastBitmap>("BroadcastBitmap", field("0", &BroadcastBitmap::inner));
  }
};

// One index list per combination of the slot bits that are not broadcast.
struct IndirectIndices {
  BroadcastBitmap broadcast_bitmap;
  std::vector<std::vector<std::uint16_t>> indices_vec;

  // The SRAM tensor of the index lists (RawInt8, memory kind Sram): one row of
  // index bytes per slice of every cluster, one byte an index, or two
  // (little-endian) when any index exceeds 255, the row aligned to the SRAM
  // access width. With data, every slot holds its own copy of its list,
  // zero-padded; without, the buffer is empty. Fails unless there is at
  // least one list, the first holds an index, all lists have its length and
  // there is one list per combination of the slot digits that are not
  // broadcast; and when the shape does not match the configured clusters and
  // slices.
  base::Result<ir_common::TensorLike> to_tensor(bool with_data) const;

  bool operator==(const IndirectIndices &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<IndirectIndices>("IndirectIndices",
                                   field("broadcast_bitmap", &IndirectIndices::broadcast_bitmap),
                                   field("indices_vec", &IndirectIndices::indices_vec));
  }
};

namespace fetch_mode {
struct TensorLoop {
  bool operator==(const TensorLoop &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<TensorLoop>("TensorLoop"); }
};
// One axis walked through a table of indices.
struct IndirectLoop {
  ir_common::AxisTag indirect_axis;
  IndirectIndices indirect_indices;
  bool operator==(const IndirectLoop &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<IndirectLoop>("IndirectLoop", field("indirect_axis", &IndirectLoop::indirect_axis),
                                field("indirect_indices", &IndirectLoop::indirect_indices));
  }
};
// The stream leaves with elements of `value_type`.
struct TableLookUp {
  std::vector<std::uint8_t> table;
  ir_common::ElementType value_type;
  std::uint64_t table_dup_count = 0;
  bool operator==(const TableLookUp &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TableLookUp>("TableLookUp", field("table", &TableLookUp::table),
                               field("value_type", &TableLookUp::value_type),
                               field("table_dup_count", &TableLookUp::table_dup_count));
  }
};
// Zero points laid out by `zero_points_shape`; the stream leaves with elements
// of `output_element_type`.
struct TensorLoopWithZeropoints {
  ir_common::ElementType output_element_type;
  ir_common::BufferShape zero_points_shape;
  ir_common::Buffer zero_points_buffer;
  bool operator==(const TensorLoopWithZeropoints &other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorLoopWithZeropoints>(
        "TensorLoopWithZeropoints",
        field("output_element_type", &TensorLoopWithZeropoints::output_element_type),
        field("zero_points_shape", &TensorLoopWithZeropoints::zero_points_shape),
        field("zero_points_buffer", &TensorLoopWithZeropoints::zero_points_buffer));
  }
};
// Several tables, tiled along the projection axis `tiled_axis_tag`.
struct MultipleTableLookUp {
  std::vector<std::vector<std::uint8_t>> tables;
  ir_common::ElementType value_type;
  ir_common::AxisTag tiled_axis_tag;
  std::uint64_t table_dup_count = 0;
  bool operator==(const MultipleTableLookUp &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<MultipleTableLookUp>(
        "MultipleTableLookUp", field("tables", &MultipleTableLookUp::tables),
        field("value_type", &MultipleTableLookUp::value_type),
        field("tiled_axis_tag", &MultipleTableLookUp::tiled_axis_tag),
        field("table_dup_count", &MultipleTableLookUp::table_dup_count));
  }
};
}  // namespace fetch_mode

struct FetchMode {
  std::variant<fetch_mode::TensorLoop, fetch_mode::IndirectLoop, fetch_mode::TableLookUp,
               fetch_mode::TensorLoopWithZeropoints, fetch_mode::MultipleTableLookUp>
      value;
  bool operator==(const FetchMode &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FetchMode>(field("value", &FetchMode::value));
  }
};
NPU_DECLARE_FORMS(IndirectIndices)
NPU_DECLARE_FORMS(FetchMode)

}  // namespace npu::tu
