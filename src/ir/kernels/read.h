#pragma once
// The reads of a tensor kernel: one kernel input with what happens to it before the einsum stage
// or the vector-operation program sees it (zero-point subtraction, paddings, sliding windows,
// strides, tiles). Owns the shape and descriptor a read delivers, the read's checks, its rows in
// the kernel's printed table and the JSON readers of the read and its parts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/kernels/tensor_descriptor.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/display.h"
#include "ir_common/types/pad_value.h"

namespace npu::ir {

// An axis widened by `left` elements before it and `right` after it, filled with `value`. (Not
// the convolution padding of the operator attributes.)
struct Padding {
  ir_common::AxisTag axis;
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  ir_common::PadValue value;

  static base::Result<Padding, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Padding&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Padding>("Padding", field("axis", &Padding::axis), field("left", &Padding::left),
                           field("right", &Padding::right), field("value", &Padding::value));
  }
};

// An axis of size n turned into a frame axis of n - window + 1 and a window axis of `window`.
struct Slide {
  ir_common::AxisTag axis;
  std::uint64_t window = 0;

  static base::Result<Slide, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Slide&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Slide>("Slide", field("axis", &Slide::axis), field("window", &Slide::window));
  }
};

// An axis keeping every `step`-th element.
struct Stride {
  ir_common::AxisTag axis;
  std::uint64_t step = 0;

  static base::Result<Stride, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Stride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Stride>("Stride", field("axis", &Stride::axis), field("step", &Stride::step));
  }
};

// A new axis appended after all others.
struct Tile {
  ir_common::AxisTag axis;
  std::uint64_t size = 0;

  static base::Result<Tile, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Tile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Tile>("Tile", field("axis", &Tile::axis), field("size", &Tile::size));
  }
};

namespace subtraction {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
// One zero point for the whole input.
struct Single {
  std::int32_t value = 0;
  bool operator==(const Single&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Single>("Single", field("0", &Single::value));
  }
};
// Two zero points and an axis position; passed through unchanged.
struct Double {
  std::array<std::int32_t, 2> values{};
  std::uint64_t axis = 0;
  bool operator==(const Double&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Double>("Double", field("values", &Double::values), field("axis", &Double::axis));
  }
};
// The zero points come as a tensor: the next read of the kernel.
struct Tensor {
  bool operator==(const Tensor&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Tensor>("Tensor"); }
};
}  // namespace subtraction

struct Subtraction {
  using Value = std::variant<subtraction::None, subtraction::Single, subtraction::Double,
                             subtraction::Tensor>;
  Value value;

  template <class V>
  bool is() const { return std::holds_alternative<V>(value); }

  static base::Result<Subtraction, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Subtraction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Subtraction>(field("value", &Subtraction::value));
  }
};
// "sub: None", "sub: Single(v)", "sub: Double{values=[a,b],axis=n}" or "sub: Tensor".
void display(std::string& out, const Subtraction& subtraction);

struct Read {
  TensorDescriptor input;
  Subtraction subtraction;
  std::vector<Padding> paddings;
  std::vector<Slide> slides;
  std::vector<Stride> strides;
  std::vector<Tile> tiles;

  const ir_common::TaggedShape& input_shape() const { return input.shape; }
  bool has_subtraction_tensor() const { return subtraction.is<subtraction::Tensor>(); }

  // The input's axes padded, slid, strided and tiled in that order. Any read gets an answer: one
  // the read check refuses (a missing axis, a step of 0, a window longer than its axis, a slid
  // axis of stride other than 1, a size past 64 bits) gets an error report instead.
  base::Result<ir_common::TaggedShape> output_shape() const;
  // The output shape with Float32 for a floating input, RawInt32 for any other.
  base::Result<TensorDescriptor> output_descriptor() const;

  // Tags, axes named by paddings, slides, strides and tiles, the element type and the
  // subtraction values, in this order; the first failure is the result.
  base::Status verify() const;
  // verify(), then the pairing with the subtraction tensor (the next read) when there is one.
  base::Status verify_with_subtraction_tensor(const Read* subtraction_tensor) const;

  // Two cells per row: `name` with the input, the subtraction unless None, one row per padding,
  // slide, stride and tile, then the output descriptor (or the report standing in for it).
  std::vector<base::TableRow> to_rows(std::string name) const;

  static base::Result<Read, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Read&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Read>("Read", field("input", &Read::input),
                        field("subtraction", &Read::subtraction),
                        field("paddings", &Read::paddings), field("slides", &Read::slides),
                        field("strides", &Read::strides), field("tiles", &Read::tiles));
  }
};
NPU_DECLARE_FORMS(Padding)
NPU_DECLARE_FORMS(Slide)
NPU_DECLARE_FORMS(Stride)
NPU_DECLARE_FORMS(Tile)
NPU_DECLARE_FORMS(Subtraction)
NPU_DECLARE_FORMS(Read)

// Float32 for the six floating kinds (Float64 included), RawInt32 for every other kind.
ir_common::ElementType read_output_element_type(const ir_common::ElementType& input);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::Subtraction);
