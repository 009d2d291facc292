/*
 * Works out what a tensor register-file sequencer delivers: element type, projection and buffer
 * shape. The element type fixes the MAC width, and the innermost projection axes whose sizes
 * multiply to that width form the tail; the axes outside it, plus the MAC rows, form the in-slice
 * part. Widened DoubleInt4 data doubles the projection first, so the tail search and the shape
 * must both use output_projection() and not the stored one. A failure in any step is returned to
 * the caller, and the debug form prints it in place of the shape.
 */
#include "tu/trf/trf_sequencer.h"

#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/debug_result.h"
#include "base/forms_impl.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/types/element_type_conversions.h"
#include "tu/common/mac_rows.h"
#include "tu/common/widths.h"
#include "tu/trf/absent_or_null.h"
#include "tu/trf/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;

// Only DoubleInt4 changes the projection when widened: one stored element holds two values. Single
// 4-bit kinds change their type but keep their element count.
bool trf_seq_widens_double_int4(const TensorRegisterFileSequencer &seq) {
  return seq.int4_to_int8 &&
         seq.sequencer.element_type.kind() == ElementKind::DoubleInt4;
}

base::Result<std::int64_t> trf_seq_doubled(std::int64_t value,
                                           std::string_view what) {
  const std::optional<std::int64_t> doubled =
      base::try_mul(value, std::int64_t{2});
  if (!doubled)
    NPU_BAIL(message::kTrfSeqDoubledOverflow, what);
  return *doubled;
}

// Takes the axes in [begin, end) and drops their strides; equal bounds give an empty shape.
ir_common::TaggedShape
trf_seq_tagged(const std::vector<ir_common::TagSizeStride> &axes,
               std::size_t begin, std::size_t end) {
  ir_common::TaggedShape shape;
  for (std::size_t i = begin; i < end; ++i) {
    shape.inner.push_back(ir_common::TagSize{axes[i].tag, axes[i].size});
  }
  return shape;
}

} // namespace

std::uint64_t TensorRegisterFileSequencer::mac_rows() const {
  return mac_rows_of(mac_rows_axes);
}

// The type after the read, which can differ from the stored one. Kinds not listed are an error,
// and every method that needs a width inherits it.
base::Result<ElementType>
TensorRegisterFileSequencer::output_element_type() const {
  const ElementType &stored = sequencer.element_type;
  switch (stored.kind()) {
  case ElementKind::Bfloat16:
  case ElementKind::Float8e4m3:
  case ElementKind::Float8e5m2:
  case ElementKind::RawInt9:
    return stored;
  case ElementKind::RawInt4:
  case ElementKind::Int4:
    if (int4_to_int8)
      return ElementType(ElementKind::RawInt8);
    // Built afresh with 0 and 1.0, so whatever parameters the stored type carries do not reach the
    // output.
    return ir_common::new_int4(0, 1.0);
  case ElementKind::DoubleInt4:
    if (int4_to_int8)
      return ElementType(ElementKind::RawInt8);
    return ir_common::new_double_int4(0, 1.0);
  case ElementKind::RawInt8:
  case ElementKind::Int8:
    return ElementType(ElementKind::RawInt8);
  default:
    NPU_BAIL(message::kTrfSeqUnreadableType, base::debug_string(stored));
  }
}

base::Result<ir_common::AxesBase>
TensorRegisterFileSequencer::output_projection() const {
  ir_common::AxesBase projection = sequencer.projection;
  if (!trf_seq_widens_double_int4(*this))
    return projection;
  // Positions now count single values instead of pairs. A base of 5 and a stride of 3 become 10
  // and 6, and the new innermost axis of size 2 and stride 1 picks the two halves: stored element
  // 8 is read as 16 and 17.
  for (ir_common::TagSizeStride &axis : projection.axes) {
    axis.stride = NPU_TRY(trf_seq_doubled(axis.stride, "a projection stride"));
  }
  projection.base =
      NPU_TRY(trf_seq_doubled(projection.base, "the projection base"));
  projection.axes.push_back({ir_common::AxisTag::labelled("type"), 2, 1});
  return projection;
}

// Index of the first tail axis, found by multiplying sizes from the innermost axis outwards until
// they equal the width exactly. For sizes 4, 8, 2 and a width of 16 the product goes 1, 2, 16 and
// the result is 1. A width of 8 is stepped over, from 2 to 16, and ends in an error once the axes
// run out. A width of 1 gives an empty tail.
base::Result<std::size_t>
TensorRegisterFileSequencer::output_tail_start() const {
  const std::uint64_t width = mac_width(NPU_TRY(output_element_type()));
  const ir_common::AxesBase projection = NPU_TRY(output_projection());
  // Saturating: a product beyond 64 bits has passed every MAC width already,
  // and a later size 0 still makes it 0.
  std::uint64_t product = 1;
  std::size_t start = projection.axes.size();
  while (product != width) {
    if (start == 0)
      NPU_BAIL(message::kTrfSeqInvalidTail);
    --start;
    const std::uint64_t size = projection.axes[start].size;
    product = base::try_mul(product, size).value_or(UINT64_MAX);
  }
  return start;
}

base::Result<ir_common::BufferShape>
TensorRegisterFileSequencer::output_shape() const {
  const std::uint64_t width = mac_width(NPU_TRY(output_element_type()));
  const std::size_t start = NPU_TRY(output_tail_start());
  const ir_common::AxesBase projection = NPU_TRY(output_projection());
  const std::vector<ir_common::TagSizeStride> &axes = projection.axes;
  ir_common::TaggedShape in_slice = trf_seq_tagged(axes, 0, start);
  // A single row adds no axes, so axes of size 1 do not show up in the shape. Otherwise the rows
  // go in as the innermost in-slice axes, just outside the tail.
  if (mac_rows() >= 2) {
    in_slice.inner.insert(in_slice.inner.end(), mac_rows_axes.begin(),
                          mac_rows_axes.end());
  }
  return ir_common::new_buffer_shape(
      sequencer.source_shape.partitioning_shape, std::move(in_slice),
      trf_seq_tagged(axes, start, axes.size()), width);
}

void debug_fmt(base::DebugFormatter &f,
               const TensorRegisterFileSequencer &value) {
  // Computed before printing and kept as a result, so a sequencer with no valid shape can still be
  // printed.
  const base::Result<ir_common::BufferShape> output_shape =
      value.output_shape();
  f.debug_struct("TensorRegisterFileSequencer")
      .field("sequencer", value.sequencer)
      .field("output_shape", base::ok_or_err(output_shape))
      .field("mac_rows", value.mac_rows())
      .finish();
}

void write_json(base::JsonWriter &w, const TensorRegisterFileSequencer &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<TensorRegisterFileSequencer, base::FromValueError>
read_json(const base::JsonValue &value,
          base::Tag<TensorRegisterFileSequencer>) {
  if (!value.is_object())
    return base::FromValueError::invalid_value("object");
  // Fields that are missing or null keep the defaults of this fresh record; only the sequencer is
  // read unconditionally as a required field.
  TensorRegisterFileSequencer record;
  ir_common::JsonRecordFields fields(value);
  fields.read("sequencer", record.sequencer);
  read_unless_absent_or_null(fields, value, "mac_rows_axes",
                             record.mac_rows_axes);
  read_unless_absent_or_null(fields, value, "reg_read_cache_mode",
                             record.reg_read_cache_mode);
  fields.read_optional("int4_to_int8", record.int4_to_int8);
  return fields.finish(std::move(record));
}

} // namespace npu::tu
