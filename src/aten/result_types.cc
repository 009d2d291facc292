// The aten type rule (result_types.h): the operands looked up once, then one switch over the
// variants sorting each into its family.
#include "aten/result_types.h"

#include <functional>
#include <initializer_list>
#include <span>

#include "aten/type_promotion.h"
#include "ir_common/tensor/map.h"

namespace npu::aten {

namespace {

using ir_common::ElementKind;
using ir_common::TensorLike;
using Kind = std::optional<ElementKind>;
using Tensors = std::vector<const TensorLike*>;

// The operands' promoted kind, number attributes taking part as wrapped numbers.
Kind promoted(std::span<const TensorLike* const> tensors,
              std::initializer_list<const Scalar*> numbers = {}) {
  ResultType result;
  for (const TensorLike* tensor : tensors) result.add(*tensor);
  for (const Scalar* number : numbers) {
    if (number != nullptr) result.add(*number);
  }
  return result.kind();
}

const Scalar* present(const std::optional<Scalar>& number) {
  return number ? &*number : nullptr;
}

// What PyTorch's floating operators compute: bool and integers in float32.
Kind floating(Kind kind) {
  if (kind && is_integral_or_bool(*kind)) return ElementKind::Float32;
  return kind;
}

// A sum or product: the dtype asked for, else bool and integers in int64.
Kind summed(Kind kind, const std::optional<ScalarType>& dtype) {
  if (dtype) return element_kind_of(*dtype);
  if (kind && is_integral_or_bool(*kind)) return ElementKind::RawInt64;
  return kind;
}

// A mean: the dtype asked for, else the operand's type.
Kind averaged(Kind kind, const std::optional<ScalarType>& dtype) {
  return dtype ? element_kind_of(*dtype) : kind;
}

Kind of_options(const TensorOptions& options) { return element_kind_of(options.kind); }

// The given kinds for the leading outputs, the other outputs left open.
ResultKinds leading(std::size_t outputs, std::initializer_list<Kind> kinds) {
  ResultKinds result(outputs);
  std::size_t i = 0;
  for (Kind kind : kinds) {
    if (i == outputs) break;
    result[i++] = kind;
  }
  return result;
}

// The tensors at `indices`, appended to `found`.
base::Status look_up(std::span<const ir_common::TensorIndex> indices,
                     const ir_common::TensorLookup& lookup, Tensors& found) {
  for (const ir_common::TensorIndex index : indices) {
    found.push_back(NPU_TRY(lookup.try_get(index)));
  }
  return {};
}

// The rule's kinds, given that every operand has a PyTorch type: `in` holds the own inputs,
// `attributes` the tensors the attributes name (Cat's tensors, ClampTensor's bounds, ...).
ResultKinds rule(const Aten& aten, const Tensors& in, const Tensors& attributes,
                 std::size_t outputs) {
  // The first operand alone (none when there is none), and its kind.
  const std::span<const TensorLike* const> self = std::span(in).first(in.empty() ? 0 : 1);
  const Kind first = in.empty() ? Kind() : Kind(in.front()->element_type.kind());
  const auto every = [outputs](Kind kind) { return ResultKinds(outputs, kind); };
  const auto with_self = [&](std::initializer_list<const Scalar*> numbers) {
    return every(promoted(self, numbers));
  };
  switch (aten.kind()) {
    // Promotion over the tensor operands.
    case AtenKind::AddTensor:
    case AtenKind::SubTensor:
    case AtenKind::MulTensor:
    case AtenKind::Maximum:
    case AtenKind::Minimum:
    case AtenKind::BitwiseAndTensor:
    case AtenKind::BitwiseOrTensor:
    case AtenKind::BitwiseXorTensor:
    case AtenKind::FmodTensor:
    case AtenKind::RemainderTensor:
    case AtenKind::PowTensorTensor:
      return every(promoted(in));
    case AtenKind::DivTensor:
      return every(floating(promoted(in)));
    case AtenKind::Cat:
      return every(promoted(attributes));
    case AtenKind::ClampTensor: {
      Tensors bounded(self.begin(), self.end());
      bounded.insert(bounded.end(), attributes.begin(), attributes.end());
      return every(promoted(bounded));
    }
    case AtenKind::WhereSelf:
      // The condition takes no part.
      return every(promoted(std::span(in).subspan(self.size())));
    // Promotion of the first operand with number attributes.
    case AtenKind::AddScalar: return with_self({&aten.get_if<op::AddScalar>()->other});
    case AtenKind::SubScalar: return with_self({&aten.get_if<op::SubScalar>()->other});
    case AtenKind::MulScalar: return with_self({&aten.get_if<op::MulScalar>()->other});
    case AtenKind::FmodScalar: return with_self({&aten.get_if<op::FmodScalar>()->other});
    case AtenKind::RemainderScalar:
      return with_self({&aten.get_if<op::RemainderScalar>()->other});
    case AtenKind::BitwiseAndScalar:
      return with_self({&aten.get_if<op::BitwiseAndScalar>()->other});
    case AtenKind::BitwiseOrScalar: return with_self({&aten.get_if<op::BitwiseOrScalar>()->other});
    case AtenKind::BitwiseXorScalar:
      return with_self({&aten.get_if<op::BitwiseXorScalar>()->other});
    case AtenKind::PowTensorScalar:
      return with_self({&aten.get_if<op::PowTensorScalar>()->exponent});
    case AtenKind::Clamp: {
      const auto& p = *aten.get_if<op::Clamp>();
      return with_self({present(p.min), present(p.max)});
    }
    case AtenKind::DivScalar:
      return every(floating(promoted(self, {&aten.get_if<op::DivScalar>()->other})));
    // The floating functions.
    case AtenKind::Acos:
    case AtenKind::Acosh:
    case AtenKind::Asin:
    case AtenKind::Asinh:
    case AtenKind::Atan:
    case AtenKind::Atanh:
    case AtenKind::Cos:
    case AtenKind::Cosh:
    case AtenKind::Sin:
    case AtenKind::Sinh:
    case AtenKind::Tan:
    case AtenKind::Tanh:
    case AtenKind::Erf:
    case AtenKind::Exp:
    case AtenKind::Log:
    case AtenKind::Log2:
    case AtenKind::Reciprocal:
    case AtenKind::Rsqrt:
    case AtenKind::Sigmoid:
    case AtenKind::Sqrt:
      return every(floating(first));
    // Bool results.
    case AtenKind::LogicalNot:
    case AtenKind::LogicalAnd:
    case AtenKind::LogicalOr:
    case AtenKind::LogicalXor:
    case AtenKind::Isnan:
    case AtenKind::Isinf:
    case AtenKind::EqScalar:
    case AtenKind::EqTensor:
    case AtenKind::NeScalar:
    case AtenKind::NeTensor:
    case AtenKind::GeScalar:
    case AtenKind::GeTensor:
    case AtenKind::GtScalar:
    case AtenKind::GtTensor:
    case AtenKind::LeScalar:
    case AtenKind::LeTensor:
    case AtenKind::LtScalar:
    case AtenKind::LtTensor:
      return every(ElementKind::Bool);
    case AtenKind::Any:
    case AtenKind::AnyDim:
      // PyTorch keeps uint8 there, as its older masks were.
      return every(first == ElementKind::RawUint8 ? first : Kind(ElementKind::Bool));
    // Indices.
    case AtenKind::Argmax:
    case AtenKind::Argmin:
    case AtenKind::Nonzero:
      return every(ElementKind::RawInt64);
    case AtenKind::MaxDim:
    case AtenKind::MinDim:
    case AtenKind::Sort:
    case AtenKind::Topk:
    case AtenKind::MaxPool2dWithIndices:
    case AtenKind::MaxPool3dWithIndices:
      return leading(outputs, {first, ElementKind::RawInt64});
    case AtenKind::NativeDropout:
      return leading(outputs, {first, ElementKind::Bool});
    // Sums, products and means.
    case AtenKind::SumDimIntList:
      return every(summed(first, aten.get_if<op::SumDimIntList>()->dtype));
    case AtenKind::Prod: return every(summed(first, aten.get_if<op::Prod>()->dtype));
    case AtenKind::ProdDimInt: return every(summed(first, aten.get_if<op::ProdDimInt>()->dtype));
    case AtenKind::Cumsum: return every(summed(first, aten.get_if<op::Cumsum>()->dtype));
    case AtenKind::Mean: return every(averaged(first, aten.get_if<op::Mean>()->dtype));
    case AtenKind::MeanDim: return every(averaged(first, aten.get_if<op::MeanDim>()->dtype));
    // The type an attribute names.
    case AtenKind::Arange: return every(of_options(aten.get_if<op::Arange>()->options));
    case AtenKind::ArangeStart: return every(of_options(aten.get_if<op::ArangeStart>()->options));
    case AtenKind::ArangeStartStep:
      return every(of_options(aten.get_if<op::ArangeStartStep>()->options));
    case AtenKind::SymArangeStartStep:
      return every(of_options(aten.get_if<op::SymArangeStartStep>()->options));
    case AtenKind::EmptyMemoryFormat:
      return every(of_options(aten.get_if<op::EmptyMemoryFormat>()->options));
    case AtenKind::EmptyStrided: return every(of_options(aten.get_if<op::EmptyStrided>()->options));
    case AtenKind::Full: return every(of_options(aten.get_if<op::Full>()->options));
    case AtenKind::SymFull: return every(of_options(aten.get_if<op::SymFull>()->options));
    case AtenKind::FullLike: return every(of_options(aten.get_if<op::FullLike>()->options));
    case AtenKind::ScalarTensor: return every(of_options(aten.get_if<op::ScalarTensor>()->options));
    case AtenKind::Rand: return every(of_options(aten.get_if<op::Rand>()->options));
    case AtenKind::Randn: return every(of_options(aten.get_if<op::Randn>()->options));
    case AtenKind::Randperm: return every(of_options(aten.get_if<op::Randperm>()->options));
    case AtenKind::ToCopy: return every(of_options(aten.get_if<op::ToCopy>()->options));
    // Half-precision softmax into float32 is PyTorch's own choice of kernel.
    case AtenKind::Softmax:
      return aten.get_if<op::Softmax>()->half_to_float ? ResultKinds(outputs) : every(first);
    case AtenKind::LogSoftmax:
      return aten.get_if<op::LogSoftmax>()->half_to_float ? ResultKinds(outputs) : every(first);
    // The first output in the first operand's type, the statistics and offsets left open.
    case AtenKind::NativeLayerNorm:
    case AtenKind::NativeGroupNorm:
    case AtenKind::NativeBatchNormLegit:
    case AtenKind::NativeBatchNormLegitNoTraining:
    case AtenKind::NativeBatchNormLegitNoStats:
    case AtenKind::EmbeddingBag:
      return leading(outputs, {first});
    case AtenKind::Noop:
      return {};
    default:
      // Every other variant keeps its first operand's type: the views and copies, the
      // movements (pads, gathers, scatters, index puts), the elementwise functions that keep
      // integers, the pools, resampling, products, convolutions, reductions to extremes.
      return every(first);
  }
}

}  // namespace

base::Result<ResultKinds> result_kinds(const Aten& aten,
                                       std::span<const ir_common::TensorIndex> inputs,
                                       std::size_t outputs, const ir_common::TensorLookup& lookup) {
  Tensors in;
  NPU_TRY(look_up(inputs, lookup, in));
  std::vector<ir_common::TensorIndex> named;
  for (const ir_common::TensorIndex& index : aten.attr()) named.push_back(index);
  Tensors attributes;
  NPU_TRY(look_up(named, lookup, attributes));
  for (const Tensors* group : {&in, &attributes}) {
    for (const TensorLike* tensor : *group) {
      if (!has_torch_type(tensor->element_type.kind())) return ResultKinds();
    }
  }
  return rule(aten, in, attributes, outputs);
}

}  // namespace npu::aten
