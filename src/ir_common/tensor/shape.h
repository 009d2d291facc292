#pragma once
// The one shape value that every tensor carries, in one of twelve kinds. Each kind but
// WrappedScalarShape holds its payload record under the field `inner`, which is how the debug
// form ("BufferShape { inner: ... }") and the JSON form ({"BufferShape":{"inner":{...}}}) show it.

#include <string>
#include <utility>
#include <variant>

#include "base/describe.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

namespace shape_kind {
// A kind holding the payload record P under `inner`, named like the record.
template <class P>
struct Kind {
  P inner;
  bool operator==(const Kind&) const = default;
  static constexpr auto describe();
};
template <class P>
constexpr std::string_view kind_name();
template <>
constexpr std::string_view kind_name<ir_common::LabeledShape>() { return "LabeledShape"; }
template <>
constexpr std::string_view kind_name<ir_common::UnlabeledShape>() { return "UnlabeledShape"; }
template <>
constexpr std::string_view kind_name<ir_common::DynamicShape>() { return "DynamicShape"; }
template <>
constexpr std::string_view kind_name<ir_common::ProjectionShape>() { return "ProjectionShape"; }
template <>
constexpr std::string_view kind_name<ir_common::BufferShape>() { return "BufferShape"; }
template <>
constexpr std::string_view kind_name<ir_common::TaggedShape>() { return "TaggedShape"; }
template <>
constexpr std::string_view kind_name<ir_common::StridedShape>() { return "StridedShape"; }
template <>
constexpr std::string_view kind_name<ir_common::DynamicStridedShape>() {
  return "DynamicStridedShape";
}
template <>
constexpr std::string_view kind_name<ir_common::BufferStridedShape>() {
  return "BufferStridedShape";
}
template <>
constexpr std::string_view kind_name<ir_common::MultiShape>() { return "MultiShape"; }
template <>
constexpr std::string_view kind_name<ir_common::SplitShape>() { return "SplitShape"; }

template <class P>
constexpr auto Kind<P>::describe() {
  using namespace base::fields;
  return record<Kind>(kind_name<P>(), field("inner", &Kind::inner));
}

// A scalar: no axes and no payload.
struct WrappedScalarShape {
  bool operator==(const WrappedScalarShape&) const = default;
  static constexpr auto describe() {
    return base::fields::unit_record<WrappedScalarShape>("WrappedScalarShape");
  }
};
}  // namespace shape_kind

struct TensorShape {
  // Discriminant order is fixed: the reader tries the kinds in this order.
  using Value = std::variant<shape_kind::Kind<LabeledShape>, shape_kind::Kind<UnlabeledShape>,
                             shape_kind::Kind<DynamicShape>, shape_kind::Kind<ProjectionShape>,
                             shape_kind::Kind<BufferShape>, shape_kind::Kind<TaggedShape>,
                             shape_kind::Kind<StridedShape>, shape_kind::Kind<DynamicStridedShape>,
                             shape_kind::WrappedScalarShape, shape_kind::Kind<BufferStridedShape>,
                             shape_kind::Kind<MultiShape>, shape_kind::Kind<SplitShape>>;
  Value value;

  TensorShape() : value(shape_kind::WrappedScalarShape{}) {}
  template <class P>
    requires std::is_constructible_v<Value, shape_kind::Kind<std::decay_t<P>>>
  TensorShape(P&& payload) : value(shape_kind::Kind<std::decay_t<P>>{std::forward<P>(payload)}) {}
  static TensorShape wrapped_scalar() { return TensorShape(); }

  bool is_wrapped_scalar() const {
    return std::holds_alternative<shape_kind::WrappedScalarShape>(value);
  }
  // The payload of kind P, or null.
  template <class P>
  const P* get_if() const {
    const auto* kind = std::get_if<shape_kind::Kind<P>>(&value);
    return kind == nullptr ? nullptr : &kind->inner;
  }
  template <class P>
  P* get_if() {
    auto* kind = std::get_if<shape_kind::Kind<P>>(&value);
    return kind == nullptr ? nullptr : &kind->inner;
  }
  // The kind's name, as in the debug and JSON forms.
  std::string_view kind_name() const;

  bool operator==(const TensorShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<TensorShape>(field("value", &TensorShape::value));
  }
};
// The payload's display form; WrappedScalarShape prints its name.
void display(std::string& out, const TensorShape& shape);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::TensorShape);
