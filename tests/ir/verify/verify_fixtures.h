#pragma once
// Small tensor maps for the verification tables: plain, labeled, lowered, dynamic and quantised
// tensors under chosen indices, and the text of a failure.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir/verify/verify_operator.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/map.h"

namespace npu::ir::verify_testing {

using ir_common::Axis;
using ir_common::AxisSizeMap;
using ir_common::AxisTag;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::LabeledShape;
using ir_common::MemoryKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorLikeMap;
using ir_common::TensorShape;

inline TensorIndex vt(std::uint64_t n) { return TensorIndex{n}; }

inline TensorLike plain(std::vector<std::uint64_t> sizes, ElementKind kind = ElementKind::Float32) {
  return TensorLike::from_sizes(std::move(sizes), ElementType(kind));
}

inline TensorLike shaped(TensorShape shape, ElementKind kind = ElementKind::Float32) {
  return TensorLike::from_shape(std::move(shape), ElementType(kind));
}

inline TensorLike labeled(AxisSizeMap axes) { return shaped(LabeledShape{std::move(axes)}); }

// A lowered (buffer-shaped) tensor of `h` rows of 16 elements: 16 * h bytes for one-byte types.
inline TensorLike lowered(std::uint64_t h = 4, ElementKind kind = ElementKind::RawInt8) {
  ir_common::BufferShape shape;
  shape.in_slice_shape.inner = {{AxisTag::labelled("H"), h}};
  shape.tail_shape.inner = {{AxisTag::labelled("W"), 16}};
  shape.tail_shape_alignment = 1;
  return shaped(std::move(shape), kind);
}

inline TensorLike undetermined(std::uint64_t ndim) {
  return shaped(ir_common::DynamicShape{ir_common::dynamic_shape::Undetermined{ndim}});
}
inline TensorLike determined(std::vector<std::uint64_t> sizes) {
  return shaped(ir_common::DynamicShape{ir_common::dynamic_shape::Determined{std::move(sizes)}});
}

inline ElementType quantized(ElementKind kind,
                             std::vector<ir_common::QuantizationParameter> parameters,
                             std::vector<std::uint8_t> axes = {}) {
  return ElementType::quantized(kind, ir_common::QuantizationInfo{std::move(parameters),
                                                                  std::move(axes)});
}

inline TensorLike typed(TensorLike tensor, ElementType type) {
  tensor.element_type = std::move(type);
  return tensor;
}

// A map holding each tensor under its index.
inline TensorLikeMap tensors_at(std::vector<std::pair<std::uint64_t, TensorLike>> entries) {
  TensorLikeMap map;
  for (auto& [index, tensor] : entries) map.inner.map.emplace(vt(index), std::move(tensor));
  return map;
}

// A nested graph holding each tensor under its index, with the given input and output lists.
inline Graph inner_graph(std::vector<std::pair<std::uint64_t, TensorLike>> entries,
                         std::vector<std::uint64_t> inputs, std::vector<std::uint64_t> outputs) {
  Graph graph;
  graph.tensors = tensors_at(std::move(entries));
  for (const std::uint64_t i : inputs) graph.inputs.push_back(vt(i));
  for (const std::uint64_t i : outputs) graph.outputs.push_back(vt(i));
  return graph;
}

inline std::vector<TensorIndex> vts(std::vector<std::uint64_t> indices) {
  std::vector<TensorIndex> out;
  for (const std::uint64_t i : indices) out.push_back(vt(i));
  return out;
}

// A tensor of symbolic sizes with unit strides.
inline TensorLike symbolic(std::vector<ir_common::SymExpr> sizes,
                           ElementKind kind = ElementKind::Float32) {
  std::vector<ir_common::SymExpr> strides(sizes.size(), ir_common::SymExpr::constant(1));
  return shaped(ir_common::DynamicStridedShape::from_sym_sizes_strides(std::move(sizes),
                                                                       std::move(strides))
                    .value(),
                kind);
}

// A split shape of `parts` pieces over a buffer of one row of 16.
inline TensorLike split_tensor(std::uint64_t parts) {
  ir_common::SplitShape shape;
  shape.split.inner = {{AxisTag::labelled("S"), parts}};
  shape.inner.tail_shape.inner = {{AxisTag::labelled("W"), 16}};
  shape.inner.tail_shape_alignment = 1;
  return shaped(std::move(shape), ElementKind::RawInt8);
}

// "" for success, else the failure's outermost message.
inline std::string outcome(const base::Status& status) {
  return status ? std::string() : status.error().message();
}

inline std::string verify_text(const ir_common::TensorLookup& tensors, OperatorKind op_kind) {
  return outcome(verify_operator_kind(tensors, Operator{"", std::move(op_kind)}));
}

}  // namespace npu::ir::verify_testing
