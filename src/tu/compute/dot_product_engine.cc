/*
 * Derives the shapes and the result type that an engine record implies, and converts the record to
 * and from JSON and debug text. The derivations form a chain: the output shape starts from the
 * filter shape, which starts from the input shape and the MAC-row count. Nothing is cached, so
 * each call works from the current fields, and the output shape also depends on the global
 * configuration. Failures travel as results, which the debug printer turns into placeholders.
 */
#include "tu/compute/dot_product_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/compute/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;
using ir_common::TagSize;
namespace msg = compute_message;

// Removes the head-contracted positions from the highest down, so that every position names the
// axis it names in the unchanged list, whatever order the list has.
base::Status remove_head_positions(std::vector<TagSize> &axes,
                                   std::vector<std::uint64_t> positions) {
  // Erasing an axis shifts those after it. For positions 0 and 2 of [A, B, C], descending order
  // removes C and then A and leaves B; ascending order would find no position 2 left. The list is
  // taken by value, so sorting does not touch the record.
  std::stable_sort(positions.begin(), positions.end(), std::greater<>());
  for (std::uint64_t position : positions) {
    if (position >= axes.size()) {
      NPU_BAIL(fmt::runtime(msg::kHeadPositionPastAxes), position, base::dbg(axes));
    }
    axes.erase(axes.begin() + static_cast<std::ptrdiff_t>(position));
  }
  return {};
}

// The volume of `tail` rounded up to a multiple of `width`.
base::Result<std::uint64_t> dpe_aligned_volume(const std::vector<TagSize> &tail,
                                               std::uint64_t width) {
  // An empty tail has volume 1. Once a product overflows the volume stays empty and the remaining
  // axes are skipped, so a later size of 0 does not undo the failure.
  std::optional<std::uint64_t> volume = 1;
  for (const TagSize &axis : tail) {
    if (volume) volume = base::try_mul(*volume, axis.size);
  }
  std::optional<std::uint64_t> aligned;
  if (volume) {
    // Adding width - 1 and dropping the remainder rounds up: for width 8, volume 10 gives 17 - 1 =
    // 16, and 16 gives 23 - 7 = 16. The sum can overflow even when the volume fits. The width must
    // not be 0, which the caller checks.
    aligned = base::try_add(*volume, width - 1);
    if (aligned) aligned = *aligned - *aligned % width;
  }
  if (!aligned) NPU_BAIL(fmt::runtime(msg::kOutputTailOverflow), base::dbg(tail), width);
  return *aligned;
}

}  // namespace

base::Result<std::uint64_t> mac_rows(std::span<const TagSize> mac_rows_axes) {
  std::uint64_t product = 1;
  for (const TagSize &axis : mac_rows_axes) {
    std::optional<std::uint64_t> next = base::try_mul(product, axis.size);
    if (!next) NPU_BAIL(fmt::runtime(msg::kMacRowsOverflow), base::dbg(mac_rows_axes));
    product = *next;
  }
  return product;
}

base::Result<std::uint64_t> DotProductEngine::mac_rows() const {
  // The qualification is needed because the member's name hides the free function.
  return tu::mac_rows(mac_rows_axes);
}

base::Result<ir_common::BufferShape> DotProductEngine::filter_shape() const {
  ir_common::BufferShape shape = input_shape;
  if (input_element_type.kind() == ElementKind::RawInt5 &&
      filter_element_type.kind() == ElementKind::DoubleInt4) {
    NPU_TRY(ir_common::scale_tail(shape, 2, true));
  }
  // Axes whose sizes multiply to 1 are left out, while [2, 4] makes 8 rows and appends both.
  // Appending at the end keeps the positions of the input's own slice axes, which the head
  // contraction refers to.
  if (NPU_TRY(mac_rows()) > 1) {
    shape.in_slice_shape.inner.insert(shape.in_slice_shape.inner.end(), mac_rows_axes.begin(),
                                      mac_rows_axes.end());
  }
  return shape;
}

base::Result<ir_common::BufferShape> DotProductEngine::output_shape() const {
  // Only the slice axes come from the filter. The tail is taken from the input below, so the
  // filter's tail scaling does not reach the output.
  std::vector<TagSize> slice = NPU_TRY(filter_shape()).in_slice_shape.inner;
  if (const std::vector<std::uint64_t> *positions = head_contraction_mode.axes()) {
    NPU_TRY(remove_head_positions(slice, *positions));
  }

  std::vector<TagSize> tail = input_shape.tail_shape.inner;
  // A contraction over 0 axes takes the same path as None, so a DoubleInt4 input still gains its
  // axis of 2. Otherwise axes go from the end: [4, 8, 2] with 2 contracted leaves [4].
  if (const std::uint64_t n = tail_contraction_mode.num_axes(); n > 0) {
    if (tail.size() >= n) tail.resize(tail.size() - n);
  } else if (input_element_type.kind() == ElementKind::DoubleInt4) {
    tail.push_back(TagSize{ir_common::AxisTag::none(), 2});
  }

  const std::uint64_t gat_data_width = config::global_config().gat_data_width;
  ir_common::BufferShape out;
  out.cluster_shape = input_shape.cluster_shape;
  out.partitioning_shape = input_shape.partitioning_shape;
  if (acc_major_mode == AccMajorMode::RowMajor) {
    // Only row-major divides by this width, so only this branch has to reject 0 itself.
    if (gat_data_width == 0) NPU_BAIL(fmt::runtime(msg::kZeroGatDataWidth));
    // Must run before the tail is moved out below. A tail of [3, 4] with a width of 8 has volume
    // 12 and gets alignment 16.
    out.tail_shape_alignment = NPU_TRY(dpe_aligned_volume(tail, gat_data_width));
    out.in_slice_shape.inner = std::move(slice);
    out.tail_shape.inner = std::move(tail);
  } else {
    // The filter shape put the MAC-row axes into the slice. They become the tail here, so they are
    // dropped first, or they would appear twice. This happens before the input tail is appended,
    // so tail axes are not filtered.
    std::erase_if(slice, [&](const TagSize &axis) {
      return std::find(mac_rows_axes.begin(), mac_rows_axes.end(), axis) != mac_rows_axes.end();
    });
    slice.insert(slice.end(), tail.begin(), tail.end());
    out.in_slice_shape.inner = std::move(slice);
    // With a single row the tail stays empty and only the alignment is set.
    if (NPU_TRY(mac_rows()) > 1) out.tail_shape.inner = mac_rows_axes;
    out.tail_shape_alignment = gat_data_width;
  }
  NPU_TRY(ir_common::verify_cluster_shape(out).context(base::debug_string(out)));
  return out;
}

// Accepts the same kinds that mac_scale gives a width, so an input of Float32 or Int32 is an error
// here even though it is an accumulator type.
base::Result<ir_common::ElementType> DotProductEngine::output_element_type() const {
  switch (input_element_type.kind()) {
    case ElementKind::Bfloat16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
      return ir_common::ElementType(ElementKind::Float32);
    case ElementKind::RawInt4:
    case ElementKind::RawInt5:
    case ElementKind::RawInt8:
    case ElementKind::RawInt9:
    case ElementKind::Int8:
    case ElementKind::Int4:
    case ElementKind::DoubleInt4:
      return ir_common::ElementType(ElementKind::RawInt32);
    default:
      NPU_BAIL(fmt::runtime(msg::kNoOutputElementType), base::dbg(input_element_type));
  }
}

base::Result<DotProductEngine, base::FromValueError> DotProductEngine::from_value(
    const base::JsonValue &value) {
  // Rejected before the field reader is built on the value.
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  DotProductEngine record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("input_element_type", record.input_element_type);
  fields.read("filter_element_type", record.filter_element_type);
  fields.read("head_contraction_mode", record.head_contraction_mode);
  fields.read("tail_contraction_mode", record.tail_contraction_mode);
  // Optional keys that are missing leave the record's member initialisers in place, so those
  // initialisers are also the defaults of the stored form.
  fields.read_optional("mac_rows_axes", record.mac_rows_axes);
  fields.read_optional("acc_major_mode", record.acc_major_mode);
  fields.read_optional("fp_ieee_nan_multiplication", record.fp_ieee_nan_multiplication);
  fields.read_optional("fxp_shift_rounding_mode", record.fxp_shift_rounding_mode);
  // Read failures surface here. Whether the shapes and modes fit together is not checked at this
  // point, but only when a derivation is called.
  return fields.finish(std::move(record));
}

void debug_fmt(base::DebugFormatter &f, const DotProductEngine &value) {
  // Computed up front and kept as results, so one failing derivation does not stop the others from
  // printing. The output shape reads the configuration, so the same record can print differently
  // under another one.
  const base::Result<ir_common::BufferShape> filter_shape = value.filter_shape();
  const base::Result<std::uint64_t> mac_rows = value.mac_rows();
  const base::Result<ir_common::BufferShape> output_shape = value.output_shape();
  f.debug_struct("DotProductEngine")
      .field("input_shape", value.input_shape)
      .field("input_element_type", value.input_element_type)
      .field("filter_shape", base::or_placeholder(filter_shape))
      .field("filter_element_type", value.filter_element_type)
      .field("head_contraction_mode", value.head_contraction_mode)
      .field("tail_contraction_mode", value.tail_contraction_mode)
      .field("mac_rows", base::or_placeholder(mac_rows))
      .field("acc_major_mode", value.acc_major_mode)
      .field("fxp_shift_rounding_mode", value.fxp_shift_rounding_mode)
      .field("output_shape", base::or_placeholder(output_shape))
      .finish();
}

void write_json(base::JsonWriter &w, const DotProductEngine &value) {
  // The stored form follows describe(), so it holds the MAC-row axes and the NaN flag, which the
  // debug form omits, and none of the computed shapes.
  base::json_write_detail::write_described(w, value);
}

base::Result<DotProductEngine, base::FromValueError> read_json(const base::JsonValue &value,
                                                               base::Tag<DotProductEngine>) {
  return DotProductEngine::from_value(value);
}

}  // namespace npu::tu
