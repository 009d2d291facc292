#pragma once
// Building plain rows: plain_row<Payload>(op name, outputs, operands, attributes) gives a row
// whose attributes are read into the payload's fields in field order, each converted by its
// field's type. Included only by the files that hold rows (the readers are instantiated there).

#include <tuple>
#include <type_traits>
#include <utility>

#include "base/panic.h"
#include "torch_import/importers/arguments.h"
#include "torch_import/importers/frame.h"
#include "torch_import/importers/tensor_arguments.h"

namespace npu::torch_import {

namespace frame_detail {

template <class T>
struct IsOptional : std::false_type {
  using Inner = T;
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};

using ir_common::TensorIndex;
using OptionalTensorList = std::optional<std::vector<std::optional<TensorIndex>>>;

// Fields holding tensor operands rather than values.
template <class F>
constexpr bool kIsTensorField = std::is_same_v<F, std::optional<TensorIndex>> ||
                                std::is_same_v<F, std::vector<TensorIndex>> ||
                                std::is_same_v<F, OptionalTensorList>;

template <class X, class V>
struct IsAlternative;
template <class X, class... Ts>
struct IsAlternative<X, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<X, Ts> || ...)> {};

// The default of type X a row gives, or null.
template <class X>
const X* default_of(const Attr& a) {
  if constexpr (IsAlternative<X, AttrDefault>::value) {
    return std::get_if<X>(&a.default_value);
  } else {
    return nullptr;
  }
}

// The positional value when given, else the keyword value; both conversions run.
template <class C>
base::Result<std::optional<C>> pick(const fx::Node& node, const Attr& a) {
  std::optional<C> positional;
  std::optional<C> keyword;
  if constexpr (std::is_same_v<C, aten::ScalarType>) {
    // An element kind is only ever given by keyword.
    if (a.position != kNoPosition) base::panic("an importer row reads an element kind by position");
  } else {
    if (a.position != kNoPosition) positional = NPU_TRY(get_arg<C>(node, a.position));
  }
  if (!a.keyword.empty()) keyword = NPU_TRY(get_kwarg<C>(node, a.keyword));
  if (!a.other_keyword.empty()) {
    std::optional<C> other = NPU_TRY(get_kwarg<C>(node, a.other_keyword));
    if (!keyword.has_value()) keyword = std::move(other);
  }
  return positional.has_value() ? std::move(positional) : std::move(keyword);
}

// The value of a value-typed attribute of type X, or nothing when the node gives none (an
// explicit None of a Scalar counts as none here, after it has hidden the keyword).
template <class X>
base::Result<std::optional<X>> given_value(const fx::Node& node, const Attr& a) {
  if constexpr (std::is_same_v<X, aten::Scalar>) {
    auto picked = NPU_TRY(pick<MaybeScalar>(node, a));
    if (!picked.has_value()) return std::optional<X>();
    return std::move(*picked);
  } else if constexpr (std::is_same_v<X, aten::TensorOptions>) {
    if (a.rule == AttrRule::FromMeta) return std::optional<X>(NPU_TRY(options_from_tensor_meta(node)));
    return std::optional<X>();
  } else {
    return pick<X>(node, a);
  }
}

// Copies field `index` of the payload into `out` when the types agree; false otherwise.
template <class P, class F>
bool copy_field(const P& payload, std::size_t index, F& out) {
  bool copied = false;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... fields) {
        (([&] {
           using G = std::remove_cvref_t<decltype(fields.get(payload))>;
           if constexpr (std::is_same_v<G, F>) {
             if (i == index) {
               out = fields.get(payload);
               copied = true;
             }
           }
           ++i;
         }()),
         ...);
      },
      P::describe().fields);
  return copied;
}

// The value of a missing attribute of field type F under its rule; a required one refuses the
// node.
template <class P, class F>
base::Result<F> missing_value(const P& payload, const fx::Node& node, const Attr& a) {
  switch (a.rule) {
    case AttrRule::Optional:
      if constexpr (IsOptional<F>::value) return F();
      break;
    case AttrRule::Defaulted:
      if constexpr (IsOptional<F>::value) {
        using X = typename IsOptional<F>::Inner;
        if (const X* v = default_of<X>(a)) return F(*v);
      } else {
        if (const F* v = default_of<F>(a)) return *v;
      }
      base::panic("an importer row's default does not match its attribute's type");
    case AttrRule::DefaultFrom: {
      F out{};
      if (copy_field(payload, a.default_from, out)) return out;
      base::panic("an importer row takes a default from an attribute of another type");
    }
    case AttrRule::Required:
    case AttrRule::FromMeta:
      break;
  }
  return missing_attribute(node, a);
}

// One tensor-operand field.
template <class F>
base::Result<F> tensor_field(const fx::Node& node, TensorTable& table, const Attr& a) {
  const fx::Argument* argument = positional_or_keyword(node, a.position, a.keyword);
  if constexpr (std::is_same_v<F, std::optional<TensorIndex>>) {
    return arg_to_tensor(argument, table);
  } else if constexpr (std::is_same_v<F, OptionalTensorList>) {
    return arg_to_optional_tensor_list(argument, table);
  } else {
    auto list = NPU_TRY(arg_to_tensor_list(argument, table));
    if (!list.has_value()) return missing_operand(node, a.position, a.keyword);
    return std::move(*list);
  }
}

// One value field.
template <class P, class F>
base::Result<F> value_field(const P& payload, const fx::Node& node, const Attr& a) {
  using X = typename IsOptional<F>::Inner;  // the value an optional field holds
  auto given = NPU_TRY(given_value<X>(node, a));
  if (given.has_value()) return F(std::move(*given));
  return missing_value<P, F>(payload, node, a);
}

// Reads the fields of pass `kTensors` (tensor fields) or of the other pass, from field I on.
template <class P, bool kTensors, std::size_t I = 0>
base::Status read_fields(P& payload, const PlainRow& row, const fx::Node& node,
                         TensorTable& table) {
  constexpr auto fields = P::describe().fields;
  if constexpr (I < std::tuple_size_v<decltype(fields)>) {
    constexpr auto field = std::get<I>(fields);
    using F = std::remove_cvref_t<decltype(field.get(payload))>;
    const Attr& a = row.attrs[I];
    if constexpr (kIsTensorField<F>) {
      // Read in the tensor pass when the row asks for it, else in field order.
      if (kTensors == row.optional_tensors_first) {
        field.get(payload) = NPU_TRY(tensor_field<F>(node, table, a));
      }
    } else if constexpr (!kTensors) {
      field.get(payload) = NPU_TRY((value_field<P, F>(payload, node, a)));
    }
    return read_fields<P, kTensors, I + 1>(payload, row, node, table);
  } else {
    return {};
  }
}

template <class P>
base::Result<aten::Aten> read_payload(const PlainRow& row, const fx::Node& node,
                                      TensorTable& table) {
  P payload{};
  if (row.optional_tensors_first) NPU_TRY((read_fields<P, true>(payload, row, node, table)));
  NPU_TRY((read_fields<P, false>(payload, row, node, table)));
  return aten::Aten(std::move(payload));
}

template <class P>
constexpr std::size_t field_count() {
  if constexpr (requires { P::describe().fields; }) {
    return std::tuple_size_v<decltype(P::describe().fields)>;
  } else {
    return 0;
  }
}

}  // namespace frame_detail

// The row of a plain importer of variant P: one Attr per field of P, in field order.
template <class P>
PlainRow plain_row(std::string_view op_name, std::size_t outputs, std::vector<Operand> operands,
                   std::vector<Attr> attrs = {}) {
  if (attrs.size() != frame_detail::field_count<P>()) {
    base::panic("the importer row of " + std::string(op_name) + " has " +
                std::to_string(attrs.size()) + " attributes for " +
                std::to_string(frame_detail::field_count<P>()) + " fields");
  }
  PlainRow row;
  row.op_name = op_name;
  row.outputs = outputs;
  row.operands = std::move(operands);
  row.attrs = std::move(attrs);
  row.read_attrs = &frame_detail::read_payload<P>;
  return row;
}

}  // namespace npu::torch_import
