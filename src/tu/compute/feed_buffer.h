#pragma once
// The feed buffer, the first block of the tensor unit's operation unit: it pads or slices each
// row the fetch network delivers, cuts it into sliding windows and repeats it over tiling axes,
// handing the stream to the dot-product engine. A configuration record read from compiler
// replies: it derives its output shape, the length a row occupies and the number of fetches the
// input tail takes. Derivations report broken record contents as errors; printing never fails.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

namespace feed_buffer_operation {
// Pads `amount` zeros on the left, up to the feed buffer's width.
struct ZeroPadLeft {
  std::uint64_t amount = 0;
  bool operator==(const ZeroPadLeft &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ZeroPadLeft>("ZeroPadLeft", field("amount", &ZeroPadLeft::amount));
  }
};
// Drops the first `offset` elements.
struct Slice {
  std::uint64_t offset = 0;
  bool operator==(const Slice &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Slice>("Slice", field("offset", &Slice::offset));
  }
};
}  // namespace feed_buffer_operation

// One row operation of the feed buffer.
struct FeedBufferOperation {
  std::variant<feed_buffer_operation::ZeroPadLeft, feed_buffer_operation::Slice> value;

  // The row length after the operation: min(length + amount, feed_buffer_width) for
  // ZeroPadLeft, length - offset for Slice. Fails for an offset above the length and for a type
  // without a feed buffer width.
  base::Result<std::uint64_t> apply(std::uint64_t row_length,
                                    const ir_common::ElementType &element_type) const;

  static base::Result<FeedBufferOperation, base::FromValueError> from_value(
      const base::JsonValue &value);

  bool operator==(const FeedBufferOperation &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FeedBufferOperation>(field("value", &FeedBufferOperation::value));
  }
};
NPU_DECLARE_FORMS(FeedBufferOperation)

// The window of `window_size` elements moving by `step`; its positions are the product of
// `frame_sizes`, one axis per frame size, outermost first.
struct Sliding {
  std::uint64_t window_size = 0;
  std::vector<std::uint64_t> frame_sizes;
  std::uint64_t step = 0;

  // The product of the frame sizes (1 when there are none); fails when it leaves 64 bits.
  base::Result<std::uint64_t> window_positions() const;

  static base::Result<Sliding, base::FromValueError> from_value(const base::JsonValue &value);

  bool operator==(const Sliding &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Sliding>("Sliding", field("window_size", &Sliding::window_size),
                           field("frame_sizes", &Sliding::frame_sizes),
                           field("step", &Sliding::step));
  }
};
NPU_DECLARE_FORMS(Sliding)

struct FeedBuffer {
  // The stream entering the feed buffer.
  ir_common::BufferShape input_shape;
  // Of input and output.
  ir_common::ElementType element_type;
  std::vector<FeedBufferOperation> operations;
  Sliding sliding;
  // Sizes of the repetition axes appended to the output, in order.
  std::vector<std::uint64_t> tilings;
  // One fetch carries num_channels times the words of one fetch-network width.
  std::uint64_t num_channels = 1;
  // Carried along: read, written and printed, not interpreted.
  bool input_transpose = false;
  std::optional<std::uint64_t> initial_shift_dim;

  // The elements a row occupies: the longest row any operation leaves, or the span of all window
  // positions when that is longer. Fails for an empty input tail, no operation and a failing
  // operation.
  base::Result<std::uint64_t> feed_length() const;
  // The output with strides: the input row widened to the feed length, the window positions
  // (stepped, cut to the frames and split into one axis per frame) moved into the slice, the
  // window elements as the tail aligned to the type's MAC width, and a stride-0 axis per tiling.
  // Fails as feed_length does, for a step of 0, frame sizes multiplying to 0 ("cannot slice"),
  // and a type without a MAC width.
  base::Result<ir_common::ProjectionShape> output_projection() const;
  // The output projection without its strides.
  base::Result<ir_common::BufferShape> output_shape() const;
  // The fetch-network transfers the input tail takes; fails for a tail whose bytes are no whole
  // number of SRAM words and for a count of 256 or more.
  base::Result<std::uint8_t> fetch_count() const;

  // "num_channels" and "input_transpose" may be missing (1 and false); every other key is
  // required ("initial_shift_dim" holds null when absent).
  static base::Result<FeedBuffer, base::FromValueError> from_value(const base::JsonValue &value);

  bool operator==(const FeedBuffer &) const = default;
  // The stored form; the debug form is written by hand (it adds the computed output shape).
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FeedBuffer>(
        "FeedBuffer", field("input_shape", &FeedBuffer::input_shape),
        field("element_type", &FeedBuffer::element_type),
        field("operations", &FeedBuffer::operations), field("sliding", &FeedBuffer::sliding),
        field("tilings", &FeedBuffer::tilings), field("num_channels", &FeedBuffer::num_channels),
        field("input_transpose", &FeedBuffer::input_transpose),
        field("initial_shift_dim", &FeedBuffer::initial_shift_dim));
  }
};

// FeedBuffer { input_shape, element_type, operations, sliding, tilings, num_channels,
// input_transpose, output_shape, initial_shift_dim }; an output shape that cannot be computed
// prints as the error placeholder.
void debug_fmt(base::DebugFormatter &f, const FeedBuffer &value);
void write_json(base::JsonWriter &w, const FeedBuffer &value);
base::Result<FeedBuffer, base::FromValueError> read_json(const base::JsonValue &value,
                                                         base::Tag<FeedBuffer>);

}  // namespace npu::tu
