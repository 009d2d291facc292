// The vector-operation type checker's rules and its two entries, VectorOps::type_check and
// VectorOps::type_map.
#include "ir/kernels/type_checker.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/check.h"
#include "base/panic.h"
#include "ir/kernels/messages.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TaggedShape;
using ir_common::TensorShape;

template <class... Args>
base::ErrorReport checker_error(std::string_view text, const Args&... args) {
  return base::ErrorReport(fmt::format(fmt::runtime(text), args...));
}

bool checker_is_float32(const ElementType& type) { return type.kind() == ElementKind::Float32; }

ValueType checker_scalar(ElementKind kind) { return {TensorShape(TaggedShape{}), ElementType(kind)}; }

// The operand groups of binary operations: bitwise operations take any operand; the others
// take RawInt32 or Int32 (integer) or Float32 (float) tensors and constants of their own kind.
enum class BinaryGroup { Bitwise, Integer, Float };

BinaryGroup binary_group(VeBinaryOp op) {
  switch (op) {
    case VeBinaryOp::BitAndI:
    case VeBinaryOp::BitOrI:
    case VeBinaryOp::BitXorI:
    case VeBinaryOp::BitAndF:
    case VeBinaryOp::BitOrF:
    case VeBinaryOp::BitXorF:
      return BinaryGroup::Bitwise;
    default:
      return element_class(op) == VeElementClass::Int ? BinaryGroup::Integer : BinaryGroup::Float;
  }
}

// The result element type comes from the operation alone.
ElementType binary_result_type(VeBinaryOp op) {
  return ElementType(element_class(op) == VeElementClass::Int ? ElementKind::RawInt32
                                                              : ElementKind::Float32);
}

bool checker_is_scalar(const TensorShape& shape) { return ir_common::sizes(shape).empty(); }

}  // namespace

void TypeChecker::seed(std::span<const DefId> inputs, std::span<const TensorDescriptor> descriptors) {
  std::size_t count = std::min(inputs.size(), descriptors.size());
  for (std::size_t i = 0; i < count; ++i) {
    types_.insert_or_assign(inputs[i],
                            ValueType{TensorShape(descriptors[i].shape), descriptors[i].element_type});
  }
}

base::Status TypeChecker::check_insts(const std::vector<Instruction>& insts) {
  for (const Instruction& inst : insts) {
    if (types_.contains(inst.def)) return checker_error(kernel_message::kDefinedOnce, inst.def);
    ValueType type = NPU_TRY(check_expr(inst.expr));
    types_.emplace(inst.def, std::move(type));
  }
  return {};
}

base::Status TypeChecker::check_vector_ops(const VectorOps& program) {
  return check_insts(program.insts);
}

base::Result<ValueType> TypeChecker::lookup(DefId id) const {
  auto found = types_.find(id);
  if (found == types_.end()) return checker_error(kernel_message::kUndefinedTensor, id);
  return found->second;
}

base::Result<ValueType> TypeChecker::operand_type(const Operand& operand) const {
  if (const auto* tensor = std::get_if<operand::Tensor>(&operand.value)) return lookup(tensor->id);
  if (std::holds_alternative<operand::ConstFloat>(operand.value)) return checker_scalar(ElementKind::Float32);
  return checker_scalar(ElementKind::RawInt32);
}

base::Status TypeChecker::check_op_input(VeBinaryOp op, const Operand& operand) const {
  BinaryGroup group = binary_group(op);
  if (const auto* tensor = std::get_if<operand::Tensor>(&operand.value)) {
    ValueType type = NPU_TRY(lookup(tensor->id));
    ElementKind kind = type.element_type.kind();
    bool accepted = group == BinaryGroup::Bitwise ||
                    (group == BinaryGroup::Integer &&
                     (kind == ElementKind::RawInt32 || kind == ElementKind::Int32)) ||
                    (group == BinaryGroup::Float && kind == ElementKind::Float32);
    if (!accepted) {
      return checker_error(kernel_message::kBinaryInputMismatch, op, type.element_type.to_string());
    }
    return {};
  }
  if (std::holds_alternative<operand::ConstFloat>(operand.value)) {
    if (group == BinaryGroup::Integer) return checker_error(kernel_message::kShouldBeFloat);
    return {};
  }
  if (group == BinaryGroup::Float) return checker_error(kernel_message::kShouldBeInt);
  return {};
}

base::Result<ValueType> TypeChecker::check_binary(const expr::Binary& binary) const {
  NPU_TRY(check_op_input(binary.op, binary.lhs));
  NPU_TRY(check_op_input(binary.op, binary.rhs));
  const auto* lhs = std::get_if<operand::Tensor>(&binary.lhs.value);
  const auto* rhs = std::get_if<operand::Tensor>(&binary.rhs.value);
  if (lhs == nullptr && rhs == nullptr) return checker_error(kernel_message::kConstantsPropagated);
  TensorShape shape;
  if (lhs != nullptr && rhs != nullptr) {
    ValueType lhs_type = NPU_TRY(lookup(lhs->id));
    ValueType rhs_type = NPU_TRY(lookup(rhs->id));
    shape = NPU_TRY(broadcast_shapes(std::move(lhs_type.shape), std::move(rhs_type.shape)));
  } else {
    shape = NPU_TRY(lookup(lhs != nullptr ? lhs->id : rhs->id)).shape;
  }
  return ValueType{std::move(shape), binary_result_type(binary.op)};
}

base::Result<ValueType> TypeChecker::check_branch(const expr::Branch& branch) {
  const Condition& condition = branch.condition;
  const auto* lhs = std::get_if<operand::Tensor>(&condition.lhs.value);
  if (lhs == nullptr) return checker_error(kernel_message::kConditionLhsTensor);
  if (condition.rhs.is_tensor()) return checker_error(kernel_message::kConditionRhsConstant);
  ValueType condition_type = NPU_TRY(lookup(lhs->id));
  bool float_constant = std::holds_alternative<operand::ConstFloat>(condition.rhs.value);
  if (float_constant != checker_is_float32(condition_type.element_type)) {
    return checker_error(kernel_message::kConditionElementTypes);
  }

  NPU_TRY(check_insts(branch.true_branch.insts));
  ValueType t = NPU_TRY(check_expr(*branch.true_branch.expr));
  NPU_TRY(check_insts(branch.false_branch.insts));
  ValueType f = NPU_TRY(check_expr(*branch.false_branch.expr));
  if (!(t.element_type == f.element_type)) {
    return checker_error(kernel_message::kBranchElementTypes, t.element_type.to_string(),
                      f.element_type.to_string());
  }

  bool t_scalar = checker_is_scalar(t.shape);
  bool f_scalar = checker_is_scalar(f.shape);
  if (t_scalar && f_scalar) return checker_error(kernel_message::kBranchBothScalar);
  ValueType chosen;
  if (t_scalar) {
    chosen = std::move(f);
  } else if (f_scalar) {
    chosen = std::move(t);
  } else {
    if (!(t.shape == f.shape)) {
      return checker_error(kernel_message::kBranchShapes, ir_common::to_string(t.shape),
                        ir_common::to_string(f.shape));
    }
    chosen = std::move(t);
  }

  TensorShape broadcast = NPU_TRY(broadcast_shapes(chosen.shape, condition_type.shape));
  if (!(broadcast == chosen.shape)) {
    return base::equality_failed(kernel_message::kConditionBroadcast,
                                 kernel_message::kConditionBroadcastLeft, chosen.shape,
                                 kernel_message::kConditionBroadcastRight, broadcast);
  }
  return chosen;
}

base::Result<ValueType> TypeChecker::check_expr(const Expr& expr) {
  return std::visit(
      [this](const auto& e) -> base::Result<ValueType> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, expr::Identity> || std::is_same_v<E, expr::MockCast>) {
          return operand_type(e.operand);
        } else if constexpr (std::is_same_v<E, expr::Unary>) {
          ValueType type = NPU_TRY(lookup(NPU_TRY(e.operand.tensor())));
          if (!checker_is_float32(type.element_type)) {
            return checker_error(kernel_message::kUnaryNotFloat, type.element_type.to_string());
          }
          return type;
        } else if constexpr (std::is_same_v<E, expr::Binary>) {
          return check_binary(e);
        } else if constexpr (std::is_same_v<E, expr::Reduce>) {
          ValueType type = NPU_TRY(lookup(NPU_TRY(e.operand.tensor())));
          bool wants_float = element_class(e.op) == VeElementClass::Float;
          if (wants_float != checker_is_float32(type.element_type)) {
            return checker_error(kernel_message::kReduceMismatch, e.op, type.element_type.to_string());
          }
          type.shape = NPU_TRY(reduce_shape(std::move(type.shape), e.axes));
          return type;
        } else if constexpr (std::is_same_v<E, expr::Conversion>) {
          ValueType type = NPU_TRY(lookup(NPU_TRY(e.operand.tensor())));
          bool to_float = std::holds_alternative<conversion::FxpToFp>(e.conversion.value);
          // FxpToFp reads a fixed-point value, FpToFxp a Float32 one.
          if (to_float == checker_is_float32(type.element_type)) {
            return checker_error(kernel_message::kConversionMismatch, e.conversion,
                              type.element_type.to_string());
          }
          type.element_type = ElementType(to_float ? ElementKind::Float32 : ElementKind::RawInt32);
          return type;
        } else {
          return check_branch(e);
        }
      },
      expr.value);
}

base::Result<TensorShape> TypeChecker::broadcast_shapes(TensorShape lhs, TensorShape rhs) {
  TaggedShape lhs_tagged = NPU_TRY(ir_common::to_tagged(lhs));
  TaggedShape rhs_tagged = NPU_TRY(ir_common::to_tagged(rhs));
  // Counted with checked arithmetic: a product that wraps to 1 is no single element.
  if (ir_common::try_part_volume(rhs_tagged) == 1u) return lhs;
  if (ir_common::try_part_volume(lhs_tagged) == 1u) return rhs;
  return TensorShape(NPU_TRY(broadcast_tagged_shapes(lhs_tagged, rhs_tagged)));
}

base::Result<TaggedShape> broadcast_tagged_shapes(const TaggedShape& lhs, const TaggedShape& rhs) {
  auto holds_tag = [](const TaggedShape& shape, const ir_common::AxisTag& tag) {
    return ir_common::find_axis(shape, tag) != nullptr;
  };
  bool lhs_longer = lhs.inner.size() >= rhs.inner.size();
  const TaggedShape& longer = lhs_longer ? lhs : rhs;
  const TaggedShape& shorter = lhs_longer ? rhs : lhs;
  for (const ir_common::TagSize& axis : shorter.inner) {
    if (!holds_tag(longer, axis.tag)) return checker_error(kernel_message::kShapesIncludeAxes);
  }
  // Every tag of the shorter shape occurs in the longer one: walking the longer one emits all.
  TaggedShape result;
  for (const ir_common::TagSize& axis : longer.inner) {
    if (holds_tag(result, axis.tag)) continue;
    const ir_common::TagSize* a = ir_common::find_axis(lhs, axis.tag);
    const ir_common::TagSize* b = ir_common::find_axis(rhs, axis.tag);
    std::uint64_t size = 0;
    if (a != nullptr && b != nullptr) {
      if (a->size != b->size && a->size != 1 && b->size != 1) {
        return checker_error(kernel_message::kShapesCompatible, ir_common::to_string(lhs),
                          ir_common::to_string(rhs));
      }
      size = std::max(a->size, b->size);
    } else {
      size = (a != nullptr ? a : b)->size;
    }
    result.inner.push_back({axis.tag, size});
  }
  return result;
}

base::Result<TensorShape> TypeChecker::reduce_shape(TensorShape shape, const AxisRef& axes) {
  TaggedShape tagged = NPU_TRY(ir_common::to_tagged(shape));
  std::optional<ir_common::MultiShape> converted = ir_common::to_multi_shape(TensorShape(tagged));
  if (!converted) base::panic("a tagged shape always has a multi-shape form");
  ir_common::MultiShape& multi = *converted;
  auto undefined_axis = [] { return checker_error(kernel_message::kUndefinedReduceAxis); };

  if (const auto* by_position = std::get_if<axis_ref::Position>(&axes.value)) {
    const std::vector<std::uint64_t>& positions = by_position->positions;
    std::uint64_t top = positions.empty() ? 0 : *std::max_element(positions.begin(), positions.end());
    if (top >= ir_common::axis_count(multi)) return undefined_axis();
    for (std::uint64_t position : positions) {
      // Flat position: classes in order, axes in order within a class.
      std::uint64_t remaining = position;
      for (auto it = multi.shape.begin(); it != multi.shape.end(); ++it) {
        std::vector<ir_common::MultiShapeAxis>& class_axes = it.value();
        if (remaining < class_axes.size()) {
          ir_common::valid_size_ref(class_axes[remaining]) = 1;
          break;
        }
        remaining -= class_axes.size();
      }
    }
  } else {
    const std::vector<ir_common::AxisTagLabel>& labels = std::get<axis_ref::Tag>(axes.value).labels;
    auto axis_listed = [&labels](const ir_common::MultiShapeAxis& axis) {
      ir_common::AxisTagLabel label = ir_common::label(axis);
      return std::find(labels.begin(), labels.end(), label) != labels.end();
    };
    for (const ir_common::AxisTagLabel& listed : labels) {
      bool exists = false;
      for (const auto& [axis_class, class_axes] : multi.shape) {
        exists = exists || std::any_of(class_axes.begin(), class_axes.end(),
                                       [&](const ir_common::MultiShapeAxis& axis) {
                                         return ir_common::label(axis) == listed;
                                       });
      }
      if (!exists) return undefined_axis();
    }
    if (!labels.empty()) {
      ir_common::ClassView in_slice =
          NPU_TRY(ir_common::get_class(multi, ir_common::AxisClass::InSlice));
      std::erase_if(in_slice.axes(multi), axis_listed);
    }
  }
  return TensorShape(NPU_TRY(ir_common::tagged_shape_from_multi_shape(std::move(multi))));
}

// ---- Entries ----

base::Result<ValueType> VectorOps::type_check(std::span<const TensorDescriptor> descriptors) const {
  if (descriptors.size() != inputs.size()) base::panic(std::string(kernel_message::kDescriptorCount));
  if (insts.empty()) base::panic(std::string(kernel_message::kEmptyProgram));
  TypeChecker checker;
  checker.seed(inputs, descriptors);
  NPU_TRY(checker.check_insts(insts));
  TypeMap types = checker.take_types();
  return std::move(types.extract(insts.back().def).mapped());
}

base::Result<TypeMap> VectorOps::type_map(std::span<const TensorDescriptor> descriptors) const {
  TypeChecker checker;
  checker.seed(inputs, descriptors);
  NPU_TRY(checker.check_vector_ops(*this));
  return checker.take_types();
}

// ---- Instruction queries ----

namespace {

const TaggedShape& queried_shape(DefId id, const TypeMap& types) {
  auto found = types.find(id);
  if (found == types.end()) {
    base::panic(fmt::format(fmt::runtime(kernel_message::kUntypedId), id));
  }
  const TaggedShape* shape = found->second.shape.get_if<TaggedShape>();
  if (shape == nullptr) base::panic("the type checker records tagged shapes only");
  return *shape;
}

// Every tag of `part` occurs in `whole`.
bool tags_included(const TaggedShape& part, const TaggedShape& whole) {
  return std::all_of(part.inner.begin(), part.inner.end(), [&](const ir_common::TagSize& axis) {
    return ir_common::find_axis(whole, axis.tag) != nullptr;
  });
}

// The tensors of a binary of two tensors; none when one operand is a constant. Both constants
// never reach the queries: the type check refuses them.
std::optional<std::pair<DefId, DefId>> queried_tensors(const expr::Binary& binary) {
  const auto* lhs = std::get_if<operand::Tensor>(&binary.lhs.value);
  const auto* rhs = std::get_if<operand::Tensor>(&binary.rhs.value);
  if (lhs == nullptr && rhs == nullptr) base::panic(std::string(kernel_message::kConstantBinary));
  if (lhs == nullptr || rhs == nullptr) return std::nullopt;
  return std::pair{lhs->id, rhs->id};
}

}  // namespace

bool Expr::is_elementwise(const TypeMap& types, std::span<const DefId> substream) const {
  if (std::holds_alternative<expr::Reduce>(value)) return false;
  const auto* binary = std::get_if<expr::Binary>(&value);
  if (binary == nullptr) return true;
  auto tensors = queried_tensors(*binary);
  if (!tensors) return true;
  auto [a, b] = *tensors;
  auto in_substream = [&](DefId id) {
    return std::find(substream.begin(), substream.end(), id) != substream.end();
  };
  if (!in_substream(a) && !in_substream(b)) return true;
  const TaggedShape& a_shape = queried_shape(a, types);
  const TaggedShape& b_shape = queried_shape(b, types);
  return tags_included(a_shape, b_shape) || tags_included(b_shape, a_shape);
}

bool Expr::is_same_shape_binary(const TypeMap& types) const {
  const auto* binary = std::get_if<expr::Binary>(&value);
  if (binary == nullptr) return false;
  auto tensors = queried_tensors(*binary);
  if (!tensors) return false;
  return has_same_axes(tensors->first, tensors->second, types) &&
         tensors->first != tensors->second;
}

bool has_same_axes(DefId a, DefId b, const TypeMap& types) {
  const TaggedShape& a_shape = queried_shape(a, types);
  const TaggedShape& b_shape = queried_shape(b, types);
  if (!tags_included(a_shape, b_shape) || !tags_included(b_shape, a_shape)) return false;
  for (const ir_common::TagSize& axis : a_shape.inner) {
    const ir_common::TagSize* other = ir_common::find_axis(b_shape, axis.tag);
    const ir_common::TagSize* own = ir_common::find_axis(a_shape, axis.tag);
    if (other == nullptr || own->size != other->size) return false;
  }
  return true;
}

}  // namespace npu::ir
