/*
 * Builds vector-operation programs from the inside out: operands go into expressions, expressions
 * into instructions and blocks, and program() puts a list of instructions under a list of input
 * ids. Values are tied together by number alone, so the id given to def() or listed as an input is
 * what a later t() names. The builders move their arguments into place and check nothing
 * themselves, so a test can also form a program that a check should refuse.
 */
#pragma once
// Short builders of vector-operation programs for the tests: operands, expressions, blocks and
// instructions, so a table row reads close to the program's code form.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ir/kernels/vector_ops.h"

namespace npu::ir::program_fixtures {

inline Operand t(std::uint64_t id) { return Operand::of_tensor(id); }
inline Operand cf(float value) { return Operand::of_float(value); }
inline Operand ci(std::int32_t value) { return Operand::of_int(value); }

inline Expr ident(Operand operand) { return {expr::Identity{std::move(operand)}}; }
inline Expr unary(VeUnaryOp op, Operand operand) { return {expr::Unary{op, std::move(operand)}}; }
inline Expr binary(VeBinaryOp op, Operand lhs, Operand rhs) {
  return {expr::Binary{op, std::move(lhs), std::move(rhs)}};
}
inline AxisRef positions(std::vector<std::uint64_t> list) { return {axis_ref::Position{std::move(list)}}; }
inline AxisRef labels(std::vector<ir_common::AxisTagLabel> list) { return {axis_ref::Tag{std::move(list)}}; }
inline Expr reduce(VeLocalReduceOp op, AxisRef axes, Operand operand) {
  return {expr::Reduce{op, std::move(axes), std::move(operand)}};
}
inline Expr fxp_to_fp(std::uint32_t width, Operand operand) {
  return {expr::Conversion{Conversion{conversion::FxpToFp{width}}, std::move(operand)}};
}
inline Expr fp_to_fxp(std::uint32_t width, Operand operand) {
  return {expr::Conversion{Conversion{conversion::FpToFxp{width}}, std::move(operand)}};
}
inline Expr mock(MockCast cast, Operand operand) { return {expr::MockCast{cast, std::move(operand)}}; }

inline Instruction def(std::uint64_t id, Expr expr, std::string source = "") {
  return {DefId{id}, std::move(expr), std::move(source)};
}
// The value is boxed because the types are recursive: an expression can be a branch, and a branch
// holds blocks that hold expressions again.
inline BranchInsts block(Expr value, std::vector<Instruction> insts = {}) {
  return {base::Box<Expr>(std::move(value)), std::move(insts)};
}
inline Condition cond(Operand lhs, VeCompareOp op, Operand rhs) {
  return {op, std::move(lhs), std::move(rhs)};
}
inline Expr branch(Condition condition, BranchInsts on_true, BranchInsts on_false) {
  return {expr::Branch{std::move(condition), std::move(on_true), std::move(on_false)}};
}

// The order of the ids is the order of the program's inputs: {1, 5} gives DefId(1), then DefId(5).
inline VectorOps program(std::initializer_list<std::uint64_t> inputs, std::vector<Instruction> insts) {
  VectorOps ops;
  for (std::uint64_t id : inputs) ops.inputs.push_back(DefId{id});
  ops.insts = std::move(insts);
  return ops;
}

}  // namespace npu::ir::program_fixtures
