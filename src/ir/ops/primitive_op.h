#pragma once
// PrimitiveOp: one elementwise or data-movement operation on plainly sized tensors, the `inner` of
// the Primitive operator kind, with its reduction kind ReduceOpKind. This header owns the 39
// variants (one table, NPU_PRIMITIVE_OPS, gives their order), their forms, and the two questions
// verification asks of them: the output sizes and the widened element type of Mul and Sub.
//
// Forms:
//   debug    `Noop`, `Concat { axis: 1 }`, `Slice { axis: 0, start: Some(-1), end: None }`
//   JSON     "Noop" / {"Concat":{"axis":1}}: a variant without fields is its name, any other an
//            object whose single key is the name, holding every field (absent values as null).
//            Read back by the tagged-union rules: the first variant name an object holds
//            decides, every failing field is reported at once.
//   display  the variant name, then for the variants with fields a line of their key values
//            ("Tile\n axis: 1, size: 4"); Reshape shows its name alone.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "ir_common/types/pad_value.h"
#include "ir_common/types/sparsity.h"

namespace npu::ir_common {
struct ElementType;
struct UnlabeledShape;
}  // namespace npu::ir_common

namespace npu::ir {

// The reduction applied along the axes of a Reduce.
enum class ReduceOpKind { Add, Sub, Mul, Div, Max, Min };
constexpr auto enum_names(ReduceOpKind) {
  return std::array{"Add", "Sub", "Mul", "Div", "Max", "Min"};
}
// The variant name.
void display(std::string& out, ReduceOpKind kind);

// The 39 variants in declaration order (the reader's try order): UNIT(Name) for a variant without
// fields, FIELDS(Name) for one whose struct is written out below.
#define NPU_PRIMITIVE_OPS(UNIT, FIELDS)                                                         \
  UNIT(Noop) UNIT(LessThanOrEqual) UNIT(Equal) UNIT(IsNan) UNIT(Add) UNIT(BitAnd) UNIT(BitOr)   \
  UNIT(BitNot) UNIT(Cast) FIELDS(Concat) UNIT(Cos) UNIT(Div) UNIT(Erf) UNIT(Exp) UNIT(FpToFxp)  \
  FIELDS(Gather) FIELDS(GatherElements) UNIT(Log) UNIT(Max) UNIT(Min) UNIT(Mul) UNIT(Neg)       \
  UNIT(NegExp) FIELDS(Pad) FIELDS(Permute) UNIT(Pow) FIELDS(Scatter) UNIT(Sigmoid) UNIT(Sin)    \
  UNIT(Tanh) FIELDS(Reduce) FIELDS(Reshape) FIELDS(Slice) FIELDS(Slide) UNIT(Sqrt)              \
  FIELDS(Stride) UNIT(Sub) FIELDS(Tile) UNIT(Where)

namespace primitive_op {

#define NPU_PRIMITIVE_UNIT_STRUCT(Name)                                          \
  struct Name {                                                                  \
    bool operator==(const Name&) const = default;                                \
    static constexpr auto describe() { return base::fields::unit_record<Name>(#Name); } \
  };
#define NPU_PRIMITIVE_NO_STRUCT(Name)
NPU_PRIMITIVE_OPS(NPU_PRIMITIVE_UNIT_STRUCT, NPU_PRIMITIVE_NO_STRUCT)
#undef NPU_PRIMITIVE_UNIT_STRUCT
#undef NPU_PRIMITIVE_NO_STRUCT

// `axis` everywhere is a position among the first operand's sizes, counted from 0.
struct Concat {
  std::uint64_t axis = 0;
  bool operator==(const Concat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Concat>("Concat", field("axis", &Concat::axis));
  }
};
struct Gather {
  std::uint64_t axis = 0;
  std::optional<ir_common::Sparsity> sparsity;
  bool operator==(const Gather&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Gather>("Gather", field("axis", &Gather::axis),
                          field("sparsity", &Gather::sparsity));
  }
};
struct GatherElements {
  std::uint64_t axis = 0;
  bool operator==(const GatherElements&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<GatherElements>("GatherElements", field("axis", &GatherElements::axis));
  }
};
// `left` and `right` elements are added before and after the axis.
struct Pad {
  std::uint64_t axis = 0;
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  ir_common::PadValue value;
  bool operator==(const Pad&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Pad>("Pad", field("axis", &Pad::axis), field("left", &Pad::left),
                       field("right", &Pad::right), field("value", &Pad::value));
  }
};
// Output axis i is input axis permutation[i].
struct Permute {
  std::vector<std::uint64_t> permutation;
  bool operator==(const Permute&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Permute>("Permute", field("permutation", &Permute::permutation));
  }
};
struct Scatter {
  std::uint64_t axis = 0;
  bool operator==(const Scatter&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Scatter>("Scatter", field("axis", &Scatter::axis));
  }
};
// `axes` are removed; `op_kind` is what is applied along them.
struct Reduce {
  std::vector<std::uint64_t> axes;
  ReduceOpKind op_kind = ReduceOpKind::Add;
  bool operator==(const Reduce&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Reduce>("Reduce", field("axes", &Reduce::axes),
                          field("op_kind", &Reduce::op_kind));
  }
};
// The new sizes; -1 marks a size derived from the element count.
struct Reshape {
  std::vector<std::int64_t> sizes;
  bool operator==(const Reshape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Reshape>("Reshape", field("sizes", &Reshape::sizes));
  }
};
// Bounds count from the end when negative; no start is 0, no end the axis size.
struct Slice {
  std::uint64_t axis = 0;
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  bool operator==(const Slice&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Slice>("Slice", field("axis", &Slice::axis), field("start", &Slice::start),
                         field("end", &Slice::end));
  }
};
// A sliding window of `window` elements along the axis.
struct Slide {
  std::uint64_t axis = 0;
  std::uint64_t window = 0;
  bool operator==(const Slide&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Slide>("Slide", field("axis", &Slide::axis), field("window", &Slide::window));
  }
};
struct Stride {
  std::uint64_t axis = 0;
  std::int64_t step = 0;
  bool operator==(const Stride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Stride>("Stride", field("axis", &Stride::axis), field("step", &Stride::step));
  }
};
// A new axis of `size` inserted at position `axis`.
struct Tile {
  std::uint64_t axis = 0;
  std::uint64_t size = 0;
  bool operator==(const Tile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Tile>("Tile", field("axis", &Tile::axis), field("size", &Tile::size));
  }
};

}  // namespace primitive_op

namespace primitive_detail {
template <class Ignored, class... Ops>
struct Union {
  using type = std::variant<Ops...>;
};
}  // namespace primitive_detail

#define NPU_PRIMITIVE_ALTERNATIVE(Name) , primitive_op::Name

struct PrimitiveOp {
  using Value = primitive_detail::Union<void NPU_PRIMITIVE_OPS(
      NPU_PRIMITIVE_ALTERNATIVE, NPU_PRIMITIVE_ALTERNATIVE)>::type;
  using ShapeRefs = std::span<const std::reference_wrapper<const ir_common::UnlabeledShape>>;
  using ElementTypeRefs = std::span<const std::reference_wrapper<const ir_common::ElementType>>;

  Value value;

  PrimitiveOp() = default;  // Noop
  template <class V>
    requires std::is_constructible_v<Value, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, PrimitiveOp>)
  PrimitiveOp(V&& op) : value(std::forward<V>(op)) {}

  std::string_view name() const;
  template <class V>
  bool is() const { return std::holds_alternative<V>(value); }
  template <class V>
  const V* get_if() const { return std::get_if<V>(&value); }

  // The sizes the operator produces from its operands' sizes (primitive_shapes.cc). Only the
  // operands a variant reads are looked at. A call the rules cannot answer is an error report:
  // too few operands, an axis that is not a position of the sizes it names (Concat: of every
  // operand; Tile: a position up to the number of sizes), a Permute that is not one entry per
  // size, a Stride step of 0, a Slide window longer than its axis plus one, a Reshape -1 whose
  // known sizes do not divide the volume, a size past 64 bits, and Reduce's "axis out of range".
  base::Result<ir_common::UnlabeledShape> infer_output_shape(ShapeRefs inputs) const;
  // The wider element type of a Mul or Sub of two equal narrow types (Bfloat16 * Bfloat16 is
  // Float32, RawInt8 - RawInt8 RawInt9, ...); none for any other pair, any other variant, and
  // fewer than two operands.
  std::optional<ir_common::ElementType> binary_output_element_type(ElementTypeRefs inputs) const;

  bool operator==(const PrimitiveOp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<PrimitiveOp>(field("value", &PrimitiveOp::value));
  }
};
#undef NPU_PRIMITIVE_ALTERNATIVE

static_assert(std::variant_size_v<PrimitiveOp::Value> == 39);

// Debug form, JSON form and reader, compiled once (primitive_op.cc).
NPU_DECLARE_FORMS(PrimitiveOp)
void display(std::string& out, const PrimitiveOp& op);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::PrimitiveOp);
NPU_DISPLAY_FORMATTER(npu::ir::ReduceOpKind);
