#pragma once
// The masked division of attention scores as a small graph, in both forms the aten rewriter
// knows, with switches that turn it into the near misses the rewriter must leave alone.
//
//   x (bf16) -ToCopy-> xf -DivTensor(d)-> v ----------------------------+
//   b (bool) -ToCopy-> bf;  s = SubTensor(1.0, bf)                       AddTensor -> sum
//   rule A:  m = MulTensor(s, huge)                              ---------+
//   rule B:  c = ToCopy(s) (bool);  m = WhereSelf(c, huge, s)    ---------+

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "ir/graph/graph.h"

namespace npu::preprocess::rewrite_testing {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using ir_common::TensorLike;

inline constexpr double kLowestBfloat16 = -3.3895313892515355e38;

enum class Rule { A, B };

struct MaskedDivisionOptions {
  Rule rule = Rule::A;
  double huge = kLowestBfloat16;
  // The data of the 1.0 constant; absent: one 8-byte 1.0.
  std::optional<std::vector<std::uint8_t>> one_bytes;
  bool one_first = true;        // 1.0 as input #0 of the subtraction
  bool mask_first = true;       // the mask term as input #0 of the multiplication (rule A)
  bool copy_before_add = false; // a float32 ToCopy between the mask term and the addition
  bool second_add = false;      // the mask term (or that ToCopy) feeds a second addition
  std::vector<std::uint64_t> divisor_sizes = {1};
  bool self_from_scalar_tensor = false;  // rule B: `self` made by a ScalarTensor
  bool other_elsewhere = false;          // rule B: `other` another float32 input
  aten::Scalar sub_alpha = aten::Scalar::of_int(1);  // of the subtraction 1.0 - mask
  aten::Scalar add_alpha = aten::Scalar::of_int(1);  // of the addition quotient + mask term
};

inline MaskedDivisionOptions rule_options(Rule rule) {
  MaskedDivisionOptions options;
  options.rule = rule;
  return options;
}

struct MaskedDivision {
  ir::Graph graph;
  TensorIndex x, b, d, sum;
};

inline TensorLike plain(ElementKind kind, std::vector<std::uint64_t> sizes = {2, 3}) {
  return TensorLike::from_sizes(std::move(sizes), ElementType(kind));
}

inline TensorLike wrapped_f64_bytes(std::vector<std::uint8_t> bytes) {
  return TensorLike::from_shape_with_buffer(ir_common::TensorShape::wrapped_scalar(),
                                            ElementType(ElementKind::Float64),
                                            ir_common::Buffer::from_vec(std::move(bytes)))
      .value();
}

inline TensorLike wrapped_f64(double value) {
  return TensorLike::from_shape_with_buffer(ir_common::TensorShape::wrapped_scalar(),
                                            ElementType(ElementKind::Float64),
                                            ir_common::Buffer::from_values(std::vector<double>{value}))
      .value();
}

inline ir::OperatorKind aten_op(aten::Aten inner, std::vector<TensorIndex> inputs,
                                std::vector<TensorIndex> outputs) {
  return ir::kind::Aten{std::move(inputs), std::move(outputs), std::move(inner)};
}

inline aten::op::ToCopy to_copy(aten::ScalarType kind) {
  return aten::op::ToCopy{aten::TensorOptions{kind, aten::Device::cpu()}, false};
}

// Adds the operator through the verified insertion; the fixture's operators are all valid.
inline ir::OperatorIndex add(ir::Graph& graph, ir::OperatorKind kind, std::string name) {
  return graph.add_operator(ir::Operator{std::move(name), std::move(kind)}).value();
}

// Puts the operator into the graph without verifying it, as a graph read from outside may
// hold it.
inline ir::OperatorIndex add_unchecked(ir::Graph& graph, ir::OperatorKind kind, std::string name) {
  const ir::OperatorIndex index = graph.operators.add_operator(ir::Operator{std::move(name), std::move(kind)});
  graph.register_operator(index);
  return index;
}

inline MaskedDivision masked_division(const MaskedDivisionOptions& o = {}) {
  MaskedDivision f;
  ir::Graph& g = f.graph;
  const auto alpha = aten::op::SubTensor{o.sub_alpha};
  f.x = g.add_tensor(plain(ElementKind::Bfloat16));
  f.b = g.add_tensor(plain(ElementKind::Bool));
  f.d = g.add_tensor(plain(ElementKind::Float32, o.divisor_sizes));
  g.inputs = {f.x, f.b, f.d};
  // Outputs first: an operator added is valid when the outputs need it.
  f.sum = g.add_tensor(plain(ElementKind::Float32));
  g.outputs = {f.sum};
  std::optional<TensorIndex> sum2;
  if (o.second_add) {
    sum2 = g.add_tensor(plain(ElementKind::Float32));
    g.outputs.push_back(*sum2);
  }

  const TensorIndex xf = g.add_tensor(plain(ElementKind::Float32));
  add(g, aten_op(to_copy(aten::ScalarType::Float), {f.x}, {xf}), "to_float");
  const TensorIndex v = g.add_tensor(plain(ElementKind::Float32));
  add(g, aten_op(aten::op::DivTensor{}, {xf, f.d}, {v}), "div");

  const TensorIndex one =
      g.add_tensor(o.one_bytes ? wrapped_f64_bytes(*o.one_bytes) : wrapped_f64(1.0));
  const TensorIndex bf = g.add_tensor(plain(ElementKind::Float32));
  add(g, aten_op(to_copy(aten::ScalarType::Float), {f.b}, {bf}), "mask_float");
  const TensorIndex s = g.add_tensor(plain(ElementKind::Float32));
  add(g, aten_op(alpha, o.one_first ? std::vector{one, bf} : std::vector{bf, one}, {s}), "rsub");

  TensorIndex huge;
  if (o.self_from_scalar_tensor) {
    huge = g.add_tensor(TensorLike::from_shape(ir_common::TensorShape::wrapped_scalar(),
                                               ElementType(ElementKind::Float32)));
    const aten::op::ScalarTensor scalar{aten::Scalar::of_float(o.huge),
                                        aten::TensorOptions{aten::ScalarType::Float, aten::Device::cpu()}};
    add(g, aten_op(scalar, {}, {huge}), "scalar_tensor");
  } else {
    huge = g.add_tensor(wrapped_f64(o.huge));
  }

  TensorIndex m = g.add_tensor(plain(ElementKind::Float32));
  if (o.rule == Rule::A) {
    add(g, aten_op(aten::op::MulTensor{}, o.mask_first ? std::vector{s, huge} : std::vector{huge, s}, {m}),
        "mul");
  } else {
    const TensorIndex c = g.add_tensor(plain(ElementKind::Bool));
    add(g, aten_op(to_copy(aten::ScalarType::Bool), {s}, {c}), "to_bool");
    TensorIndex other = s;
    if (o.other_elsewhere) {
      other = g.add_tensor(plain(ElementKind::Float32));
      g.inputs.push_back(other);
    }
    add(g, aten_op(aten::op::WhereSelf{}, {c, huge, other}, {m}), "where");
  }
  if (o.copy_before_add) {
    const TensorIndex mc = g.add_tensor(plain(ElementKind::Float32));
    add(g, aten_op(to_copy(aten::ScalarType::Float), {m}, {mc}), "mask_copy");
    m = mc;
  }
  add(g, aten_op(aten::op::AddTensor{o.add_alpha}, {v, m}, {f.sum}), "add");
  if (sum2) add(g, aten_op(aten::op::AddTensor{aten::Scalar::of_int(1)}, {v, m}, {*sum2}), "add2");
  return f;
}

}  // namespace npu::preprocess::rewrite_testing
