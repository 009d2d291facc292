#include "torch_import/driver/type_promotion.h"

#include "ir_common/tensor/shape_queries.h"

namespace npu::torch_import {

namespace {

using ir_common::ElementKind;
using MaybeKind = std::optional<ElementKind>;

// PyTorch's categories, lowest first: a higher category wins a promotion.
enum class Category { Bool, Integer, Floating };

std::optional<Category> category_of(ElementKind kind) {
  switch (kind) {
    case ElementKind::Bool: return Category::Bool;
    case ElementKind::RawUint8:
    case ElementKind::RawInt8:
    case ElementKind::RawInt16:
    case ElementKind::RawInt32:
    case ElementKind::RawInt64: return Category::Integer;
    case ElementKind::Float16:
    case ElementKind::Bfloat16:
    case ElementKind::Float32:
    case ElementKind::Float64: return Category::Floating;
    default: return std::nullopt;
  }
}

bool is_floating(ElementKind kind) { return category_of(kind) == Category::Floating; }

std::size_t bits(ElementKind kind) { return ir_common::ElementType(kind).size_in_bits(); }

// PyTorch's promote_types of two kinds that both have a category.
ElementKind promote(ElementKind a, ElementKind b) {
  if (a == b) return a;
  const Category first = *category_of(a);
  const Category second = *category_of(b);
  if (first != second) return first > second ? a : b;
  if (first == Category::Integer && (a == ElementKind::RawUint8 || b == ElementKind::RawUint8)) {
    // The narrowest signed type holding both.
    const ElementKind other = a == ElementKind::RawUint8 ? b : a;
    return other == ElementKind::RawInt8 ? ElementKind::RawInt16 : other;
  }
  if (first == Category::Floating && bits(a) == bits(b)) return ElementKind::Float32;  // bf16, f16
  return bits(a) > bits(b) ? a : b;
}

MaybeKind promote_present(MaybeKind a, ElementKind b) { return a ? promote(*a, b) : b; }

// PyTorch's combine_categories: `higher` (the operands of a higher priority) decides unless
// `lower` is of a higher category.
MaybeKind combine(MaybeKind higher, MaybeKind lower) {
  if (!higher) return lower;
  if (!lower || is_floating(*higher)) return higher;
  if (*higher == ElementKind::Bool || is_floating(*lower)) return promote(*higher, *lower);
  return higher;
}

// The promoted kinds of the operands of each priority, as PyTorch's result-type state.
struct ResultState {
  MaybeKind dimensioned;
  MaybeKind zero_dimensional;
  MaybeKind wrapped;

  // False for a tensor whose element type PyTorch has no counterpart of.
  bool add(const ir_common::TensorLike& tensor) {
    ElementKind kind = tensor.element_type.kind();
    if (!category_of(kind)) return false;
    if (tensor.shape.is_wrapped_scalar()) {
      if (is_floating(kind)) kind = ElementKind::Float32;  // PyTorch's default float type
      wrapped = promote_present(wrapped, kind);
    } else if (ir_common::ndim(tensor.shape) > 0) {
      dimensioned = promote_present(dimensioned, kind);
    } else {
      zero_dimensional = promote_present(zero_dimensional, kind);
    }
    return true;
  }
};

}  // namespace

std::optional<ElementKind> elementwise_result_kind(const ir_common::TensorLike& self,
                                                   const ir_common::TensorLike& other) {
  ResultState state;
  if (!state.add(self) || !state.add(other)) return std::nullopt;
  return combine(state.dimensioned, combine(state.zero_dimensional, state.wrapped));
}

bool casts_in_place(ElementKind from, ElementKind to) {
  const auto source = category_of(from);
  const auto target = category_of(to);
  return source && target && *source <= *target;
}

std::optional<aten::ScalarType> aten_scalar_type(ElementKind kind) {
  switch (kind) {
    case ElementKind::Float32: return aten::ScalarType::Float;
    case ElementKind::Float64: return aten::ScalarType::Double;
    case ElementKind::Float16: return aten::ScalarType::Half;
    case ElementKind::Bfloat16: return aten::ScalarType::BFloat16;
    case ElementKind::Bool: return aten::ScalarType::Bool;
    case ElementKind::RawUint8: return aten::ScalarType::Uint8;
    case ElementKind::RawInt8: return aten::ScalarType::Int8;
    case ElementKind::RawInt16: return aten::ScalarType::Int16;
    case ElementKind::RawInt32: return aten::ScalarType::Int;
    case ElementKind::RawInt64: return aten::ScalarType::Int64;
    default: return std::nullopt;
  }
}

}  // namespace npu::torch_import
