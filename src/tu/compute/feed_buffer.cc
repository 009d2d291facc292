#include "tu/compute/feed_buffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <ranges>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "base/int_math.h"
#include "config/global_config.h"
#include "ir_common/shapes/axis_cuts.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/strided_entry.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/common/messages.h"
#include "tu/common/widths.h"
#include "tu/compute/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(FeedBufferOperation)
NPU_DEFINE_FORMS(Sliding)

namespace {

using ir_common::AxisSelector;
using ir_common::TagSizeStride;
namespace msg = compute_message;

base::Result<std::uint64_t> feed_width_of(const ir_common::ElementType &type) {
  std::optional<std::uint64_t> width = try_feed_buffer_width(type);
  if (!width) {
    return base::make_error(std::string(message::kFeedBufferWidthUndefined) +
                            base::debug_string(type));
  }
  return *width;
}

base::Result<std::uint64_t> feed_mac_width_of(const ir_common::ElementType &type) {
  std::optional<std::uint64_t> width = try_mac_width(type);
  if (!width) {
    return base::make_error(std::string(message::kMacWidthUndefined) + base::debug_string(type));
  }
  return *width;
}

// The window positions split into one in-slice axis per frame size, the innermost frame first:
// each frame size names the axis as many places before the innermost as frames were split off;
// an axis that already has the frame's size ends the splitting.
base::Status split_into_frames(ir_common::AxesBase &in_slice,
                               const std::vector<std::uint64_t> &frame_sizes) {
  std::uint64_t n = 0;
  for (std::uint64_t frame : std::views::reverse(frame_sizes)) {
    const AxisSelector selector = AxisSelector::from_last(n);
    std::optional<std::size_t> position = selector.resolve(in_slice.axes);
    if (!position || *position >= in_slice.axes.size()) {
      NPU_BAIL(fmt::runtime(msg::kNoFrameAxis), frame, n, base::dbg(in_slice));
    }
    if (in_slice.axes[*position].size == frame) break;
    NPU_TRY(ir_common::split_axis(in_slice, selector, frame));
    ++n;
  }
  return {};
}

// The input's tail volume aligned up, counted with checked arithmetic: the shape is a record's.
base::Result<std::uint64_t> aligned_tail_elements(const ir_common::BufferShape& input_shape) {
  const std::optional<std::uint64_t> elements = ir_common::try_aligned_tail_volume(input_shape);
  if (!elements) NPU_BAIL(fmt::runtime(msg::kTailVolumeOverflow), base::dbg(input_shape));
  return *elements;
}

}  // namespace

base::Result<std::uint64_t> FeedBufferOperation::apply(
    std::uint64_t row_length, const ir_common::ElementType &element_type) const {
  if (const auto *pad = std::get_if<feed_buffer_operation::ZeroPadLeft>(&value)) {
    const std::uint64_t width = NPU_TRY(feed_width_of(element_type));
    const std::uint64_t padded = base::try_add(row_length, pad->amount)
                                     .value_or(std::numeric_limits<std::uint64_t>::max());
    return std::min(padded, width);
  }
  const auto &slice = std::get<feed_buffer_operation::Slice>(value);
  if (slice.offset > row_length) {
    NPU_BAIL(fmt::runtime(msg::kSliceBeyondRow), row_length, slice.offset);
  }
  return row_length - slice.offset;
}

base::Result<FeedBufferOperation, base::FromValueError> FeedBufferOperation::from_value(
    const base::JsonValue &value) {
  return base::from_value<FeedBufferOperation>(value);
}

base::Result<Sliding, base::FromValueError> Sliding::from_value(const base::JsonValue &value) {
  return base::from_value<Sliding>(value);
}

base::Result<std::uint64_t> Sliding::window_positions() const {
  std::uint64_t product = 1;
  for (std::uint64_t frame : frame_sizes) {
    std::optional<std::uint64_t> next = base::try_mul(product, frame);
    if (!next) NPU_BAIL(fmt::runtime(msg::kFrameProductOverflow), base::dbg(frame_sizes));
    product = *next;
  }
  return product;
}

base::Result<std::uint64_t> FeedBuffer::feed_length() const {
  if (input_shape.tail_shape.inner.empty()) {
    NPU_BAIL(fmt::runtime(msg::kNoInputTail), base::dbg(input_shape));
  }
  if (operations.empty()) NPU_BAIL(fmt::runtime(msg::kNoOperation));
  const std::uint64_t row = NPU_TRY(aligned_tail_elements(input_shape));
  std::uint64_t longest = 0;
  for (const FeedBufferOperation &operation : operations) {
    longest = std::max(longest, NPU_TRY(operation.apply(row, element_type)));
  }
  // Without any window position the span is the window alone; the output projection then
  // refuses to cut the positions down to none.
  const std::uint64_t positions = NPU_TRY(sliding.window_positions());
  std::optional<std::uint64_t> span =
      base::try_mul(positions == 0 ? 0 : positions - 1, sliding.step);
  if (span) span = base::try_add(*span, sliding.window_size);
  if (!span) {
    NPU_BAIL(fmt::runtime(msg::kWindowSpanOverflow), sliding.window_size, sliding.step, positions);
  }
  return std::max(longest, *span);
}

base::Result<ir_common::ProjectionShape> FeedBuffer::output_projection() const {
  const std::uint64_t length = NPU_TRY(feed_length());
  if (sliding.step == 0 ||
      sliding.step > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    NPU_BAIL(fmt::runtime(msg::kInvalidStep), sliding.step);
  }
  const std::uint64_t tail_alignment = NPU_TRY(feed_mac_width_of(element_type));

  ir_common::BufferShape widened = input_shape;
  widened.tail_shape.inner.back().size = length;
  // The layout aligns the widened tail up: a rounding beyond 64 bits is reported, not stopped on.
  if (!ir_common::try_aligned_tail_volume(widened)) {
    NPU_BAIL(fmt::runtime(msg::kWidenedTailOverflow), base::dbg(widened));
  }
  ir_common::ProjectionShape out = ir_common::to_projection(widened);
  ir_common::AxesBase &tail = out.tail_shape;
  ir_common::AxesBase &in_slice = out.in_slice_shape;

  NPU_TRY(ir_common::unfold_window(tail, AxisSelector::last(), sliding.window_size));
  const AxisSelector positions_axis = AxisSelector::from_last(1);
  std::optional<std::size_t> position = positions_axis.resolve(tail.axes);
  if (!position || *position >= tail.axes.size()) {
    NPU_BAIL(fmt::runtime(msg::kNoWindowPositionAxis), base::dbg(tail));
  }
  ir_common::step_by(tail.axes[*position], sliding.step);
  NPU_TRY(ir_common::slice_axis(tail, positions_axis, 0, NPU_TRY(sliding.window_positions())));

  in_slice.axes.push_back(std::move(tail.axes.front()));
  tail.axes.erase(tail.axes.begin());
  NPU_TRY(split_into_frames(in_slice, sliding.frame_sizes));

  for (std::uint64_t tiling : tilings) {
    in_slice.axes.push_back(TagSizeStride{ir_common::AxisTag::none(), tiling, 0});
  }
  out.tail_shape_alignment = tail_alignment;
  return out;
}

base::Result<ir_common::BufferShape> FeedBuffer::output_shape() const {
  return ir_common::to_buffer_shape(NPU_TRY(output_projection()));
}

base::Result<std::uint8_t> FeedBuffer::fetch_count() const {
  const config::Config &config = config::global_config();
  if (config.sram_access_width == 0) NPU_BAIL(fmt::runtime(msg::kZeroSramAccessWidth));
  const std::uint64_t elements = NPU_TRY(aligned_tail_elements(input_shape));
  // Guards the byte count against overflow: no type takes more than 8 bytes an element.
  if (elements > std::numeric_limits<std::uint64_t>::max() / 8) {
    NPU_BAIL(fmt::runtime(msg::kTailBytesOverflow), elements, base::dbg(element_type));
  }
  const std::uint64_t bytes = element_type.codegen_size_in_bytes_with_length(elements);
  if (bytes % config.sram_access_width != 0) {
    NPU_BAIL(fmt::runtime(msg::kTailNotWords), bytes, config.sram_access_width);
  }
  const std::uint64_t words = bytes / config.sram_access_width;
  const std::uint64_t network_words = config.fetch_network_width / config.sram_access_width;
  const std::optional<std::uint64_t> words_per_fetch = base::try_mul(num_channels, network_words);
  if (!words_per_fetch || *words_per_fetch == 0) {
    NPU_BAIL(fmt::runtime(msg::kNoWordsPerFetch), num_channels, config.fetch_network_width,
             config.sram_access_width);
  }
  const std::uint64_t count = base::div_ceil(words, *words_per_fetch);
  if (count >= 256) NPU_BAIL(fmt::runtime(msg::kFetchCountTooLarge), count);
  return static_cast<std::uint8_t>(count);
}

base::Result<FeedBuffer, base::FromValueError> FeedBuffer::from_value(
    const base::JsonValue &value) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  FeedBuffer record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("element_type", record.element_type);
  fields.read("operations", record.operations);
  fields.read("sliding", record.sliding);
  fields.read("tilings", record.tilings);
  fields.read_optional("num_channels", record.num_channels);
  fields.read_optional("input_transpose", record.input_transpose);
  fields.read("initial_shift_dim", record.initial_shift_dim);
  return fields.finish(std::move(record));
}

void debug_fmt(base::DebugFormatter &f, const FeedBuffer &value) {
  const base::Result<ir_common::BufferShape> output_shape = value.output_shape();
  f.debug_struct("FeedBuffer")
      .field("input_shape", value.input_shape)
      .field("element_type", value.element_type)
      .field("operations", value.operations)
      .field("sliding", value.sliding)
      .field("tilings", value.tilings)
      .field("num_channels", value.num_channels)
      .field("input_transpose", value.input_transpose)
      .field("output_shape", base::or_placeholder(output_shape))
      .field("initial_shift_dim", value.initial_shift_dim)
      .finish();
}

void write_json(base::JsonWriter &w, const FeedBuffer &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<FeedBuffer, base::FromValueError> read_json(const base::JsonValue &value,
                                                         base::Tag<FeedBuffer>) {
  return FeedBuffer::from_value(value);
}

}  // namespace npu::tu
