// The typed argument conversions and the positional and keyword accessors over them.

#include "torch_import/importers/arguments.h"

#include <utility>

#include "base/debug.h"
#include "torch_import/importers/messages.h"
#include "torch_import/importers/py_values.h"

namespace npu::torch_import {

namespace {

namespace imsg = importer_messages;
using ir_common::SymExpr;

base::ErrorReport incompatible_type(std::string_view type_name, const fx::Argument& argument) {
  return base::make_error(std::string(imsg::kIncompatible) + std::string(type_name) +
                          std::string(imsg::kInputIs) + base::bounded_debug_string(argument));
}

template <class A>
const A* arg_as(const fx::Argument& argument) {
  return std::get_if<A>(&argument.value);
}

base::Result<SymExpr> sym_from_fx_copy(const fx::SymExpr& expr) {
  return SymExpr::from_fx(fx::SymExpr(expr));
}

}  // namespace

base::Result<SymExpr> sym_expr_from_argument(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgInt>(argument)) return SymExpr::constant(v->value);
  if (const auto* v = arg_as<fx::ArgSymExpr>(argument)) return sym_from_fx_copy(v->value);
  return incompatible_type("SymExpr", argument);
}

base::Result<std::vector<SymExpr>> sym_list_from_argument(const fx::Argument& argument) {
  std::vector<SymExpr> out;
  if (const auto* v = arg_as<fx::ArgVecInt>(argument)) {
    out.reserve(v->values.size());
    for (std::int64_t value : v->values) out.push_back(SymExpr::constant(value));
    return out;
  }
  if (const auto* v = arg_as<fx::ArgVecSymExpr>(argument)) {
    out.reserve(v->values.size());
    for (const fx::SymExpr& value : v->values) out.push_back(NPU_TRY(sym_from_fx_copy(value)));
    return out;
  }
  return incompatible_type("Vec<SymExpr>", argument);
}

base::Result<std::vector<std::int64_t>> int_list_from_argument(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgVecInt>(argument)) return v->values;
  if (arg_as<fx::ArgEmptyList>(argument) != nullptr) return std::vector<std::int64_t>{};
  return incompatible_type("Vec<i64>", argument);
}

base::Result<std::vector<double>> float_list_from_argument(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgVecFloat>(argument)) return v->values;
  if (arg_as<fx::ArgEmptyList>(argument) != nullptr) return std::vector<double>{};
  return incompatible_type("Vec<f64>", argument);
}

template <>
base::Result<std::int64_t> convert_argument<std::int64_t>(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgInt>(argument)) return v->value;
  return incompatible_type("i64", argument);
}

template <>
base::Result<bool> convert_argument<bool>(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgBool>(argument)) return v->value;
  return incompatible_type("bool", argument);
}

template <>
base::Result<double> convert_argument<double>(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgFloat>(argument)) return v->value;
  return incompatible_type("f64", argument);
}

// Text arguments reach the reader as Python str objects; a node reference gives its name.
template <>
base::Result<std::string> convert_argument<std::string>(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgNode>(argument)) return v->name;
  if (const auto* v = arg_as<fx::ArgValue>(argument)) {
    if (auto text = py_str_of(*v)) return std::move(*text);
  }
  return incompatible_type("String", argument);
}

template <>
base::Result<MaybeScalar> convert_argument<MaybeScalar>(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgInt>(argument)) return MaybeScalar(aten::Scalar::of_int(v->value));
  if (const auto* v = arg_as<fx::ArgFloat>(argument)) {
    return MaybeScalar(aten::Scalar::of_float(v->value));
  }
  if (const auto* v = arg_as<fx::ArgBool>(argument)) return MaybeScalar(aten::Scalar::of_bool(v->value));
  if (arg_as<fx::ArgNone>(argument) != nullptr) return MaybeScalar();
  return incompatible_type("Scalar", argument);
}

template <>
base::Result<aten::ScalarType> convert_argument<aten::ScalarType>(const fx::Argument& argument) {
  if (const auto* v = arg_as<fx::ArgDtype>(argument)) return dtype_to_scalar_type(v->value);
  return incompatible_type("Kind", argument);
}

template <>
base::Result<SymExpr> convert_argument<SymExpr>(const fx::Argument& argument) {
  return sym_expr_from_argument(argument);
}

template <>
base::Result<std::vector<std::int64_t>> convert_argument<std::vector<std::int64_t>>(
    const fx::Argument& argument) {
  return int_list_from_argument(argument);
}

template <>
base::Result<std::vector<double>> convert_argument<std::vector<double>>(
    const fx::Argument& argument) {
  return float_list_from_argument(argument);
}

template <>
base::Result<std::vector<SymExpr>> convert_argument<std::vector<SymExpr>>(
    const fx::Argument& argument) {
  return sym_list_from_argument(argument);
}

template <class T>
base::Result<std::optional<T>> get_arg(const fx::Node& node, std::size_t index) {
  // The element kind has no positional form.
  static_assert(!std::is_same_v<T, aten::ScalarType>);
  if (index >= node.args.size()) return std::optional<T>();
  return std::optional<T>(NPU_TRY(convert_argument<T>(node.args[index])));
}

template <class T>
base::Result<std::optional<T>> get_kwarg(const fx::Node& node, std::string_view name) {
  const fx::Argument* argument = find_kwarg(node, name);
  if (argument == nullptr) return std::optional<T>();
  return std::optional<T>(NPU_TRY(convert_argument<T>(*argument)));
}

#define NPU_IMPORTER_ACCESSORS(T)                                                           \
  template base::Result<std::optional<T>> get_arg<T>(const fx::Node&, std::size_t);         \
  template base::Result<std::optional<T>> get_kwarg<T>(const fx::Node&, std::string_view);
NPU_IMPORTER_ACCESSORS(std::int64_t)
NPU_IMPORTER_ACCESSORS(bool)
NPU_IMPORTER_ACCESSORS(double)
NPU_IMPORTER_ACCESSORS(std::string)
NPU_IMPORTER_ACCESSORS(MaybeScalar)
NPU_IMPORTER_ACCESSORS(SymExpr)
NPU_IMPORTER_ACCESSORS(std::vector<std::int64_t>)
NPU_IMPORTER_ACCESSORS(std::vector<double>)
NPU_IMPORTER_ACCESSORS(std::vector<SymExpr>)
#undef NPU_IMPORTER_ACCESSORS
template base::Result<std::optional<aten::ScalarType>> get_kwarg<aten::ScalarType>(
    const fx::Node&, std::string_view);

const fx::Argument* find_kwarg(const fx::Node& node, std::string_view name) {
  auto found = node.kwargs.find(std::string(name));
  return found == node.kwargs.end() ? nullptr : &found->second;
}

const fx::Argument* positional_or_keyword(const fx::Node& node, std::size_t position,
                                          std::string_view keyword) {
  if (position < node.args.size()) return &node.args[position];
  return keyword.empty() ? nullptr : find_kwarg(node, keyword);
}

aten::ScalarType dtype_to_scalar_type(fx::Dtype dtype) {
  using S = aten::ScalarType;
  switch (dtype) {
    case fx::Dtype::Float32: return S::Float;
    case fx::Dtype::Float64: return S::Double;
    case fx::Dtype::Complex64: return S::ComplexFloat;
    case fx::Dtype::Complex128: return S::ComplexDouble;
    case fx::Dtype::Float16: return S::Half;
    case fx::Dtype::Bfloat16: return S::BFloat16;
    case fx::Dtype::Uint8: return S::Uint8;
    case fx::Dtype::Int8: return S::Int8;
    case fx::Dtype::Int16: return S::Int16;
    case fx::Dtype::Int32: return S::Int;
    case fx::Dtype::Int64: return S::Int64;
    case fx::Dtype::Bool: return S::Bool;
  }
  base::panic("unknown FX dtype");
}

base::Result<aten::TensorOptions> options_from_tensor_meta(const fx::Node& node) {
  if (!node.tensor_meta.has_value()) return base::make_error(std::string(imsg::kEmptyTensorMeta));
  if (node.tensor_meta->size() != 1) {
    return base::make_error(std::string(imsg::kTensorMetaLength) +
                            std::to_string(node.tensor_meta->size()));
  }
  return aten::TensorOptions{dtype_to_scalar_type(node.tensor_meta->front().dtype),
                             aten::Device::cpu()};
}

}  // namespace npu::torch_import
