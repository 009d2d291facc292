#pragma once
// Typed access to an FX node's positional and keyword arguments. Every accessor gives absent
// (no such argument), a value, or the conversion's error report "incompatible argument type for
// <T>, input is <argument>"; none stops the call and none keeps state.
//
// The types an argument converts to, with the name the message gives them:
//   std::int64_t      "i64"           Int
//   bool              "bool"          Bool
//   double            "f64"           Float (an Int is refused)
//   std::string       "String"        Node (its name), or a Value holding a Python str
//   MaybeScalar       "Scalar"        Int, Float, Bool; None gives a present but empty value
//   aten::ScalarType  "Kind"          Dtype, by dtype_to_scalar_type (keyword form only)
//   SymExpr           "SymExpr"       Int (a constant), SymExpr
//   vector<int64_t>   "Vec<i64>"      VecInt, EmptyList (empty)
//   vector<double>    "Vec<f64>"      VecFloat, EmptyList (empty)
//   vector<SymExpr>   "Vec<SymExpr>"  VecInt (constants), VecSymExpr; EmptyList is refused

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aten/value_types.h"
#include "base/result.h"
#include "fx/argument.h"
#include "fx/enums.h"
#include "fx/graph.h"
#include "ir_common/symbolic/sym_expr.h"

namespace npu::torch_import {

// A Scalar argument: present-but-None is the empty value.
using MaybeScalar = std::optional<aten::Scalar>;

// The conversions of one argument (the element conversions the accessors wrap).
base::Result<ir_common::SymExpr> sym_expr_from_argument(const fx::Argument& argument);
base::Result<std::vector<ir_common::SymExpr>> sym_list_from_argument(const fx::Argument& argument);
base::Result<std::vector<std::int64_t>> int_list_from_argument(const fx::Argument& argument);
base::Result<std::vector<double>> float_list_from_argument(const fx::Argument& argument);

// The argument converted to T (one of the types above).
template <class T>
base::Result<T> convert_argument(const fx::Argument& argument);
template <>
base::Result<std::int64_t> convert_argument<std::int64_t>(const fx::Argument&);
template <>
base::Result<bool> convert_argument<bool>(const fx::Argument&);
template <>
base::Result<double> convert_argument<double>(const fx::Argument&);
template <>
base::Result<std::string> convert_argument<std::string>(const fx::Argument&);
template <>
base::Result<MaybeScalar> convert_argument<MaybeScalar>(const fx::Argument&);
template <>
base::Result<aten::ScalarType> convert_argument<aten::ScalarType>(const fx::Argument&);
template <>
base::Result<ir_common::SymExpr> convert_argument<ir_common::SymExpr>(const fx::Argument&);
template <>
base::Result<std::vector<std::int64_t>> convert_argument<std::vector<std::int64_t>>(
    const fx::Argument&);
template <>
base::Result<std::vector<double>> convert_argument<std::vector<double>>(const fx::Argument&);
template <>
base::Result<std::vector<ir_common::SymExpr>> convert_argument<std::vector<ir_common::SymExpr>>(
    const fx::Argument&);

// Positional argument `index` converted to T; absent past the end of args.
template <class T>
base::Result<std::optional<T>> get_arg(const fx::Node& node, std::size_t index);

// The keyword argument named exactly `name` (case and bytes) converted to T; absent without one.
template <class T>
base::Result<std::optional<T>> get_kwarg(const fx::Node& node, std::string_view name);

// The keyword argument itself, unconverted.
const fx::Argument* find_kwarg(const fx::Node& node, std::string_view name);

// The argument at `position` when the node has more positional arguments than that, else the
// keyword `keyword` (none when empty), else null: where a tensor operand is read from.
const fx::Argument* positional_or_keyword(const fx::Node& node, std::size_t position,
                                          std::string_view keyword);

// FX element type to aten element type.
aten::ScalarType dtype_to_scalar_type(fx::Dtype dtype);

// The options of the node's one output: its single tensor_meta entry's dtype, device Cpu.
base::Result<aten::TensorOptions> options_from_tensor_meta(const fx::Node& node);

}  // namespace npu::torch_import
