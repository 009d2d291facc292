/*
 * Works out result element types by sorting kinds into three ordered categories and promoting
 * within and across them. ResultType keeps one running kind for each operand priority: add()
 * promotes an operand into its slot, and kind() folds the slots together from the lowest priority
 * up. Kinds without a category are turned away before they reach a slot, which lets the promotion
 * code read categories unchecked. The remaining functions answer cast and category questions from
 * the same table, or map between element kinds and aten's scalar types.
 */
#include "aten/type_promotion.h"

#include <variant>

#include "ir_common/tensor/shape_queries.h"

namespace npu::aten {

namespace {

using ir_common::ElementKind;
using MaybeKind = std::optional<ElementKind>;

// PyTorch's categories, lowest first: a higher category wins a promotion.
enum class Category { Bool, Integer, Floating };

// The one place that decides which kinds take part in promotion; has_torch_type, casts_in_place
// and is_integral_or_bool all follow from it. A kind added here also needs a place in the two
// scalar type switches at the end of the file.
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

// An empty optional compares unequal to a value, so a kind without a category is simply not
// floating.
bool is_floating(ElementKind kind) { return category_of(kind) == Category::Floating; }

std::size_t bits(ElementKind kind) { return ir_common::ElementType(kind).size_in_bits(); }

// PyTorch's promote_types of two kinds that both have a category.
ElementKind promote(ElementKind a, ElementKind b) {
  // Must come before the equal-width test below, which would otherwise turn two float16 operands
  // into float32.
  if (a == b) return a;
  const Category first = *category_of(a);
  const Category second = *category_of(b);
  // Width plays no part across categories: int64 with float16 gives float16.
  if (first != second) return first > second ? a : b;
  if (first == Category::Integer && (a == ElementKind::RawUint8 || b == ElementKind::RawUint8)) {
    // The narrowest signed type holding both.
    const ElementKind other = a == ElementKind::RawUint8 ? b : a;
    // int8 cannot hold 255, so uint8 with int8 widens to int16, while uint8 with int32 gives
    // int32.
    return other == ElementKind::RawInt8 ? ElementKind::RawInt16 : other;
  }
  if (first == Category::Floating && bits(a) == bits(b)) return ElementKind::Float32;  // bf16, f16
  // Same category and different widths remain here, such as int32 with int64, which gives int64.
  return bits(a) > bits(b) ? a : b;
}

// The first operand of a slot sets its kind unchanged; later ones are promoted against it.
MaybeKind promote_present(MaybeKind a, ElementKind b) { return a ? promote(*a, b) : b; }

// PyTorch's combine_categories: `higher` (the operands of a higher priority) decides unless
// `lower` is of a higher category.
MaybeKind combine(MaybeKind higher, MaybeKind lower) {
  if (!higher) return lower;
  // Floating is the top category, so nothing lower can change it: a float16 tensor with a
  // 0-dimensional float64 one stays float16.
  if (!lower || is_floating(*higher)) return higher;
  // `lower` has the higher category here, or both are bool. An int32 tensor with the number 0.5
  // becomes float32, and a bool tensor with the number 2 becomes int64.
  if (*higher == ElementKind::Bool || is_floating(*lower)) return promote(*higher, *lower);
  // An integer `higher` facing an integer or bool `lower` keeps its own width: int32 with an int64
  // number stays int32.
  return higher;
}

// A wrapped number's kind: a floating one counts as PyTorch's default float type.
ElementKind wrapped_kind(ElementKind kind) {
  return is_floating(kind) ? ElementKind::Float32 : kind;
}

}  // namespace

bool has_torch_type(ElementKind kind) { return category_of(kind).has_value(); }

bool ResultType::add(const ir_common::TensorLike& tensor) {
  const ElementKind kind = tensor.element_type.kind();
  // Returns before any slot is touched, so a rejected operand leaves the state as it was.
  if (!has_torch_type(kind)) return false;
  // Tested before the dimension count, so a wrapped number lands in the lowest priority whatever
  // its ndim is.
  if (tensor.shape.is_wrapped_scalar()) {
    wrapped_ = promote_present(wrapped_, wrapped_kind(kind));
  } else if (ir_common::ndim(tensor.shape) > 0) {
    dimensioned_ = promote_present(dimensioned_, kind);
  } else {
    zero_dimensional_ = promote_present(zero_dimensional_, kind);
  }
  return true;
}

void ResultType::add(const Scalar& number) {
  const bool floating = std::holds_alternative<scalar::Float>(number.value);
  wrapped_ = promote_present(wrapped_, floating ? ElementKind::Float32 : ElementKind::RawInt64);
}

std::optional<ElementKind> ResultType::kind() const {
  // The inner call settles the two lower priorities first. With a bool tensor, a 0-dimensional
  // int32 and the number 0.5, it gives float32, which then wins over bool.
  return combine(dimensioned_, combine(zero_dimensional_, wrapped_));
}

std::optional<ElementKind> elementwise_result_kind(const ir_common::TensorLike& self,
                                                   const ir_common::TensorLike& other) {
  ResultType result;
  if (!result.add(self) || !result.add(other)) return std::nullopt;
  return result.kind();
}

bool casts_in_place(ElementKind from, ElementKind to) {
  const auto source = category_of(from);
  const auto target = category_of(to);
  // Only categories are compared, never widths: int64 into int8 and float64 into float16 are
  // accepted, float32 into int64 is not. A kind without a category on either side gives false.
  return source && target && *source <= *target;
}

bool is_integral_or_bool(ElementKind kind) {
  const auto category = category_of(kind);
  // Not the negation of is_floating: a kind without a category is false for both.
  return category && *category != Category::Floating;
}

// Covers the same ten kinds as category_of and is the inverse of element_kind_of on them, so the
// three switches have to change together.
std::optional<ScalarType> aten_scalar_type(ElementKind kind) {
  switch (kind) {
    case ElementKind::Float32: return ScalarType::Float;
    case ElementKind::Float64: return ScalarType::Double;
    case ElementKind::Float16: return ScalarType::Half;
    case ElementKind::Bfloat16: return ScalarType::BFloat16;
    case ElementKind::Bool: return ScalarType::Bool;
    case ElementKind::RawUint8: return ScalarType::Uint8;
    case ElementKind::RawInt8: return ScalarType::Int8;
    case ElementKind::RawInt16: return ScalarType::Int16;
    case ElementKind::RawInt32: return ScalarType::Int;
    case ElementKind::RawInt64: return ScalarType::Int64;
    default: return std::nullopt;
  }
}

std::optional<ElementKind> element_kind_of(ScalarType type) {
  switch (type) {
    case ScalarType::Float: return ElementKind::Float32;
    case ScalarType::Double: return ElementKind::Float64;
    case ScalarType::Half: return ElementKind::Float16;
    case ScalarType::BFloat16: return ElementKind::Bfloat16;
    case ScalarType::Bool: return ElementKind::Bool;
    case ScalarType::Uint8: return ElementKind::RawUint8;
    case ScalarType::Int8: return ElementKind::RawInt8;
    case ScalarType::Int16: return ElementKind::RawInt16;
    case ScalarType::Int: return ElementKind::RawInt32;
    case ScalarType::Int64: return ElementKind::RawInt64;
    default: return std::nullopt;
  }
}

}  // namespace npu::aten
