#pragma once
// The vector-operation type checker: gives every value of a program a type (a tagged shape with
// an element type) and refuses programs whose operations do not fit the vector engine's operand
// rules (float operations on Float32 values, integer operations on 32-bit integers, conversions in
// the right direction, shapes broadcasting by axis tag, reductions over existing axes, branches
// whose arms agree). Also the instruction queries that the contraction-tactic check asks of a
// typed program.

#include <span>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "ir/kernels/tensor_descriptor.h"
#include "ir/kernels/vector_ops.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

// The type of a value; its shape is always a TaggedShape (a scalar has no axes).
struct ValueType {
  ir_common::TensorShape shape;
  ir_common::ElementType element_type;

  bool operator==(const ValueType&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ValueType>("ValueType", field("shape", &ValueType::shape),
                             field("element_type", &ValueType::element_type));
  }
};

// One check's state: the types recorded so far. Entries are only added.
class TypeChecker {
 public:
  // Pairs `inputs` with `descriptors` up to the shorter list; an id listed twice keeps the
  // later descriptor's type.
  void seed(std::span<const DefId> inputs, std::span<const TensorDescriptor> descriptors);

  // Types the instructions in order and records each definition, those inside branches too.
  base::Status check_insts(const std::vector<Instruction>& insts);
  base::Status check_vector_ops(const VectorOps& program);
  base::Result<ValueType> check_expr(const Expr& expr);
  // The operand rule of one side of a binary expression.
  base::Status check_op_input(VeBinaryOp op, const Operand& operand) const;
  // "tensor(#%7) is undefined" for an id without a type.
  base::Result<ValueType> lookup(DefId id) const;

  // A shape of volume 1 gives way to the other one entirely; otherwise the tag-matched broadcast.
  static base::Result<ir_common::TensorShape> broadcast_shapes(ir_common::TensorShape lhs,
                                                               ir_common::TensorShape rhs);
  // By position: the listed axes get size 1 in place. By label: the listed axes are removed.
  static base::Result<ir_common::TensorShape> reduce_shape(ir_common::TensorShape shape,
                                                           const AxisRef& axes);

  const TypeMap& types() const { return types_; }
  TypeMap take_types() { return std::move(types_); }

 private:
  base::Result<ValueType> operand_type(const Operand& operand) const;
  base::Result<ValueType> check_binary(const expr::Binary& binary) const;
  base::Result<ValueType> check_branch(const expr::Branch& branch);

  TypeMap types_;
};

// The tag-matched broadcast: one axis per distinct tag of the longer shape (lhs on equal counts),
// in its order, sized by the larger of two equal-or-1 sizes (sizes 0 and 1 give 1).
base::Result<ir_common::TaggedShape> broadcast_tagged_shapes(const ir_common::TaggedShape& lhs,
                                                             const ir_common::TaggedShape& rhs);

// The same set of axis tags, each with the same size on both sides.
bool has_same_axes(DefId a, DefId b, const TypeMap& types);

}  // namespace npu::ir
