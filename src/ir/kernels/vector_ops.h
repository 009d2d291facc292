#pragma once
// Vector-operation programs: what the vector engine computes on the values that reach it. A
// program names the values it reads from outside (its inputs, graph tensor indices), then defines
// new values one instruction at a time from expressions over earlier values and constants, with
// two-way branches; the last instruction's value is the result. Owns the program's types, its
// structural check, the ids its instructions read, and its printed forms (code listing and table
// rows). The type checker and the instruction queries are type_checker.h.
//
// The expression variants Reduce, Conversion and MockCast live in namespace `expr`: they share
// their names (and printed names) with the einsum stage's Reduce and with the Conversion and
// MockCast enumerations they carry, but are distinct types.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/box.h"
#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/kernels/ve_ops.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/display.h"

namespace npu::ir {

// The id of a value of a program. Input ids (graph tensor indices) and the ids instructions
// define share one number space. Displayed "%3", debug form "DefId(3)", JSON a bare number.
struct DefId {
  std::uint64_t inner = 0;

  auto operator<=>(const DefId&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<DefId>("DefId", field("0", &DefId::inner));
  }
};
void display(std::string& out, DefId id);

// ---- Operands ----

namespace operand {
struct Tensor {
  DefId id;
  bool operator==(const Tensor&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Tensor>("Tensor", field("0", &Tensor::id));
  }
};
// A record variant: the float sits under `inner` in the debug and JSON forms.
struct ConstFloat {
  float inner = 0;
  bool operator==(const ConstFloat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ConstFloat>("ConstFloat", field("inner", &ConstFloat::inner));
  }
};
struct ConstInt {
  std::int32_t value = 0;
  bool operator==(const ConstInt&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ConstInt>("ConstInt", field("0", &ConstInt::value));
  }
};
}  // namespace operand

struct Operand {
  using Value = std::variant<operand::Tensor, operand::ConstFloat, operand::ConstInt>;
  Value value;

  static Operand of_tensor(std::uint64_t id) { return {operand::Tensor{DefId{id}}}; }
  static Operand of_float(float value) { return {operand::ConstFloat{value}}; }
  static Operand of_int(std::int32_t value) { return {operand::ConstInt{value}}; }

  bool is_tensor() const { return std::holds_alternative<operand::Tensor>(value); }
  // The id of a Tensor operand; "should be tensor" for a constant.
  base::Result<DefId> tensor() const;

  bool operator==(const Operand&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Operand>(field("value", &Operand::value));
  }
};
NPU_DECLARE_FORMS(Operand)
// "%3", "f1" (shortest round-trip digits, never an exponent), "i-3".
void display(std::string& out, const Operand& operand);

// ---- Conversions, casts and reduced axes ----

namespace conversion {
// Fixed point to floating point; `int_width` parametrises the fixed-point side.
struct FxpToFp {
  std::uint32_t int_width = 0;
  bool operator==(const FxpToFp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FxpToFp>("FxpToFp", field("int_width", &FxpToFp::int_width));
  }
};
struct FpToFxp {
  std::uint32_t int_width = 0;
  bool operator==(const FpToFxp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FpToFxp>("FpToFxp", field("int_width", &FpToFxp::int_width));
  }
};
}  // namespace conversion

struct Conversion {
  using Value = std::variant<conversion::FxpToFp, conversion::FpToFxp>;
  Value value;

  bool operator==(const Conversion&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Conversion>(field("value", &Conversion::value));
  }
};
// "to_f8" / "to_i8".
void display(std::string& out, const Conversion& conversion);

// A cast between 32-bit float and bfloat16 that the type check treats as keeping the type.
enum class MockCast { F32ToBf16, Bf16ToF32 };
constexpr auto enum_names(MockCast) { return std::array{"F32ToBf16", "Bf16ToF32"}; }
// "f32_to_bf16(mock)" / "bf16_to_f32(mock)".
void display(std::string& out, MockCast cast);

namespace axis_ref {
// The labels of the reduced axes.
struct Tag {
  std::vector<ir_common::AxisTagLabel> labels;
  bool operator==(const Tag&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Tag>("Tag", field("0", &Tag::labels));
  }
};
// The positions of the reduced axes.
struct Position {
  std::vector<std::uint64_t> positions;
  bool operator==(const Position&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Position>("Position", field("0", &Position::positions));
  }
};
}  // namespace axis_ref

struct AxisRef {
  using Value = std::variant<axis_ref::Tag, axis_ref::Position>;
  Value value;

  bool operator==(const AxisRef&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<AxisRef>(field("value", &AxisRef::value));
  }
};
// "t[C W ]", "p[0 1 ]", "p[]": every entry followed by one blank.
void display(std::string& out, const AxisRef& axes);

// A branch's condition: a tensor compared with a constant (the type check refuses other forms).
struct Condition {
  VeCompareOp op = VeCompareOp::NotEqual;
  Operand lhs;
  Operand rhs;

  bool operator==(const Condition&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Condition>("Condition", field("operator", &Condition::op),
                             field("lhs", &Condition::lhs), field("rhs", &Condition::rhs));
  }
};
// lhs, operator, rhs, separated by blanks.
void display(std::string& out, const Condition& condition);

// ---- Expressions, instructions, programs ----

struct Expr;
struct Instruction;
// The type checker's value types (type_checker.h), by id; ordered, so every walk over a map
// comes out the same.
struct ValueType;
struct TensorDescriptor;
using TypeMap = std::map<DefId, ValueType>;

// One block of a branch: its instructions come first and are visible only inside the block;
// `expr` is the block's value.
struct BranchInsts {
  base::Box<Expr> expr;
  std::vector<Instruction> insts;

  bool operator==(const BranchInsts&) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BranchInsts>("BranchInsts", field("expr", &BranchInsts::expr),
                               field("insts", &BranchInsts::insts));
  }
};
NPU_DECLARE_FORMS(BranchInsts)

namespace expr {
struct Identity {
  Operand operand;
  bool operator==(const Identity&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Identity>("Identity", field("0", &Identity::operand));
  }
};
struct Unary {
  VeUnaryOp op = VeUnaryOp::Exp;
  Operand operand;
  bool operator==(const Unary&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Unary>("Unary", field("operator", &Unary::op), field("operand", &Unary::operand));
  }
};
struct Binary {
  VeBinaryOp op = VeBinaryOp::BitAndI;
  Operand lhs;
  Operand rhs;
  bool operator==(const Binary&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Binary>("Binary", field("operator", &Binary::op), field("lhs", &Binary::lhs),
                          field("rhs", &Binary::rhs));
  }
};
// A local reduction over the named axes (not the einsum stage's Reduce).
struct Reduce {
  VeLocalReduceOp op = VeLocalReduceOp::LocalReduceAddFxpSat;
  AxisRef axes;
  Operand operand;
  bool operator==(const Reduce&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Reduce>("Reduce", field("operator", &Reduce::op), field("axes", &Reduce::axes),
                          field("operand", &Reduce::operand));
  }
};
struct Branch {
  Condition condition;
  BranchInsts true_branch;
  BranchInsts false_branch;
  bool operator==(const Branch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Branch>("Branch", field("condition", &Branch::condition),
                          field("true_branch", &Branch::true_branch),
                          field("false_branch", &Branch::false_branch));
  }
};
struct Conversion {
  ir::Conversion conversion;
  Operand operand;
  bool operator==(const Conversion&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Conversion>("Conversion", field("conversion", &Conversion::conversion),
                              field("operand", &Conversion::operand));
  }
};
struct MockCast {
  ir::MockCast mock_cast = ir::MockCast::F32ToBf16;
  Operand operand;
  bool operator==(const MockCast&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<MockCast>("MockCast", field("mock_cast", &MockCast::mock_cast),
                            field("operand", &MockCast::operand));
  }
};
}  // namespace expr

struct Expr {
  using Value = std::variant<expr::Identity, expr::Unary, expr::Binary, expr::Reduce, expr::Branch,
                             expr::Conversion, expr::MockCast>;
  Value value;

  // The ids the expression reads that `defined` does not hold. A branch's condition contributes
  // its lhs only; each block starts from its own copy of `defined`, so ids defined inside a block
  // stay invisible to the other block and to what follows the branch.
  std::set<DefId> used_tensors(const std::set<DefId>& defined) const;

  // The code form at `depth` indents of four blanks; a branch spans several lines and ends
  // with its closing brace, without a line break.
  void fmt_code(std::string& out, std::size_t depth) const;

  // Instruction queries over a typed program (`types` from VectorOps::type_map, type_checker.cc).
  // An id missing from `types` or a binary of two constants is a broken invariant and stops.
  // A Reduce never is elementwise; a binary with a constant always is; a binary of two tensors
  // is when neither is in `substream` or one's axis tags include the other's.
  bool is_elementwise(const TypeMap& types, std::span<const DefId> substream) const;
  // A binary of two different tensors with the same axes (has_same_axes).
  bool is_same_shape_binary(const TypeMap& types) const;

  bool operator==(const Expr&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Expr>(field("value", &Expr::value));
  }
};
NPU_DECLARE_FORMS(Expr)

struct Instruction {
  DefId def;
  Expr expr;
  std::string source;  // free text, shown only as a comment in the table form

  // `depth` indents, "%def = ", the expression's code form, a line break.
  void fmt_code(std::string& out, std::size_t depth) const;

  bool operator==(const Instruction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Instruction>("Instruction", field("def", &Instruction::def),
                               field("expr", &Instruction::expr),
                               field("source", &Instruction::source));
  }
};
NPU_DECLARE_FORMS(Instruction)
// The code line at depth 0.
void display(std::string& out, const Instruction& inst);

struct VectorOps {
  std::vector<DefId> inputs;  // every id read before it is defined, ascending, each once
  std::vector<Instruction> insts;  // never empty in a valid program

  // The ids the instructions read before any instruction defines them, ascending.
  std::vector<DefId> input_tensors() const;
  // `inputs` must equal input_tensors(), then the program must have an instruction.
  base::Status verify() const;

  // The type of the program's result (type_checker.cc). Needs a program that passed verify()
  // and one descriptor per input; anything else is a broken invariant and stops.
  base::Result<ValueType> type_check(std::span<const TensorDescriptor> descriptors) const;
  // The types of every value, inputs and branch-internal values included. Inputs are paired
  // with descriptors up to the shorter list; an unpaired input that an instruction reads is
  // undefined.
  base::Result<TypeMap> type_map(std::span<const TensorDescriptor> descriptors) const;

  // Two cells per row: "VectorOps" and an empty cell, then "#i" and the instruction's code line;
  // an instruction with a source gets its line without the line break, padded to the longest
  // code line, then " // " and the source.
  std::vector<base::TableRow> to_rows() const;
  // The rows drawn in the simple ASCII style.
  base::TextTable to_table() const;

  bool operator==(const VectorOps&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VectorOps>("VectorOps", field("inputs", &VectorOps::inputs),
                             field("insts", &VectorOps::insts));
  }
};
NPU_DECLARE_FORMS(VectorOps)
// The code line of every instruction at depth 0; the inputs are not printed.
void display(std::string& out, const VectorOps& program);

// The entries of an optional program's `inputs`, in stored order; none without a program. The
// operator model lists and rewrites an operator's input tensors through these.
std::vector<const DefId*> optional_program_inputs(const std::optional<base::ErasedBox<VectorOps>>& program);
std::vector<DefId*> optional_program_inputs_mut(std::optional<base::ErasedBox<VectorOps>>& program);
std::vector<const DefId*> optional_program_inputs(const std::optional<VectorOps>& program);
std::vector<DefId*> optional_program_inputs_mut(std::optional<VectorOps>& program);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::DefId);
NPU_DISPLAY_FORMATTER(npu::ir::Operand);
NPU_DISPLAY_FORMATTER(npu::ir::Conversion);
NPU_DISPLAY_FORMATTER(npu::ir::MockCast);
NPU_DISPLAY_FORMATTER(npu::ir::AxisRef);
NPU_DISPLAY_FORMATTER(npu::ir::Condition);
NPU_DISPLAY_FORMATTER(npu::ir::Instruction);
NPU_DISPLAY_FORMATTER(npu::ir::VectorOps);
