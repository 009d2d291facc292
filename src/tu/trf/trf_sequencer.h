#pragma once
// The tensor register-file sequencer: it walks the tensor register file and
// feeds the dot-product engine's filter operand, spread over the engine's MAC
// rows, optionally widening 4-bit data to 8 bits. Records come from compiler
// replies: what cannot be derived from one is an error report.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/common/sequencer.h"

namespace npu::tu {

// Kept and written back; nothing here interprets it.
enum class RegReadCacheMode {
  RegReadCacheNormalMode,
  RegReadCacheBypassMode,
  RegReadCacheRandomMode,
};
constexpr auto enum_names(RegReadCacheMode) {
  return std::array{"RegReadCacheNormalMode", "RegReadCacheBypassMode",
                    "RegReadCacheRandomMode"};
}

struct TensorRegisterFileSequencer {
  // The walk over the register file; its element type is the stored one.
  Sequencer sequencer;
  // Axes spread over the MAC rows, outermost first.
  std::vector<ir_common::TagSize> mac_rows_axes;
  RegReadCacheMode reg_read_cache_mode =
      RegReadCacheMode::RegReadCacheRandomMode;
  // 4-bit data is delivered as 8-bit integers.
  bool int4_to_int8 = false;

  // The product of the MAC-row axes' sizes, 1 for none.
  std::uint64_t mac_rows() const;
  // The delivered type: 4-bit types as Int4 / DoubleInt4 with zero point 0 and
  // scale 1, or RawInt8 when widened; 8-bit integers as RawInt8; Bfloat16,
  // the 8-bit floats and RawInt9 unchanged. Other stored types fail.
  base::Result<ir_common::ElementType> output_element_type() const;
  // The sequencer's projection; widened DoubleInt4 doubles every stride and
  // the base and enumerates the two halves of each byte pair in an innermost
  // axis "type" of size 2.
  base::Result<ir_common::AxesBase> output_projection() const;
  // The first of the fewest trailing output-projection axes whose sizes
  // multiply to the output type's MAC width; "invalid output tail shape" when
  // none do.
  base::Result<std::size_t> output_tail_start() const;
  // The source's partitioning; the axes before the tail, then the MAC-row
  // axes when they span two rows or more, in the slice; the tail axes aligned
  // to the MAC width. Tags and sizes only.
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const TensorRegisterFileSequencer &) const = default;
  // The stored form; reader and debug form are written by hand.
  static constexpr auto describe() {
    using namespace base::fields;
    using S = TensorRegisterFileSequencer;
    return record<S>("TensorRegisterFileSequencer",
                     field("sequencer", &S::sequencer),
                     field("mac_rows_axes", &S::mac_rows_axes),
                     field("reg_read_cache_mode", &S::reg_read_cache_mode),
                     field("int4_to_int8", &S::int4_to_int8));
  }
};

// TensorRegisterFileSequencer { sequencer, output_shape: Ok(..) or Err(..),
// mac_rows }.
void debug_fmt(base::DebugFormatter &f,
               const TensorRegisterFileSequencer &value);
void write_json(base::JsonWriter &w, const TensorRegisterFileSequencer &value);
// `sequencer` required; `mac_rows_axes` absent or null: none;
// `reg_read_cache_mode` absent or null: RegReadCacheRandomMode; `int4_to_int8`
// absent: false.
base::Result<TensorRegisterFileSequencer, base::FromValueError>
read_json(const base::JsonValue &value, base::Tag<TensorRegisterFileSequencer>);

} // namespace npu::tu
