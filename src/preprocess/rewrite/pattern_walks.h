#pragma once
// The questions the aten rewriter asks of a graph while it looks for the masked-division
// pattern: which aten operator produces or consumes a tensor, the constants the pattern holds,
// and the walks through ToCopy conversions between its parts. Every question answers nothing
// (never fails, never stops) when the graph does not have the asked shape, so a scan can pass
// over any operator; the rewriter's own failures are the scans' (aten_rewriter.cc).

#include <optional>

#include "aten/aten.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

// The aten operator of variant P that the operator holds, when it is of the aten kind.
template <aten::AtenPayload P>
const P* aten_payload_if(const ir::Operator& op) {
  const auto* k = op.option.get_if<ir::kind::Aten>();
  return k == nullptr ? nullptr : k->inner->get_if<P>();
}
template <aten::AtenPayload P>
bool is_aten(const ir::Operator& op) {
  return aten_payload_if<P>(op) != nullptr;
}

// Whether an addition or subtraction adds its second operand once: an alpha equal to 1 (Int 1
// or Float 1.0). Another alpha scales the operand, which the pattern does not allow for.
template <class P>
bool has_unit_alpha(const P& payload) {
  return aten::relaxed_eq(payload.alpha, aten::Scalar::of_int(1));
}

// The first value of a WrappedScalarShape Float64 tensor's data. A tensor of another shape or
// type, or one whose data is shorter than eight bytes or not whole eight-byte values, has none.
std::optional<double> wrapped_f64_value(const ir_common::TensorLike& tensor);
// At or below the lowest finite bfloat16 value (minus infinity counts, NaN does not).
bool is_huge_negative(double value);
// A WrappedScalarShape Float64 tensor starting with 1.0.
bool is_scalar_one(const ir_common::TensorLike& tensor);
// A WrappedScalarShape Float64 tensor starting with a huge negative value.
bool is_huge_negative_scalar(const ir_common::TensorLike& tensor);

// From `tensor` up through ToCopy producers to the first tensor of the element kind.
std::optional<ir_common::TensorIndex> find_source_of_kind(const ir::Graph& graph,
                                                          ir_common::TensorIndex tensor,
                                                          ir_common::ElementKind kind);
inline std::optional<ir_common::TensorIndex> find_bool_source(const ir::Graph& graph,
                                                              ir_common::TensorIndex tensor) {
  return find_source_of_kind(graph, tensor, ir_common::ElementKind::Bool);
}
inline std::optional<ir_common::TensorIndex> find_bfloat16_source(const ir::Graph& graph,
                                                                  ir_common::TensorIndex tensor) {
  return find_source_of_kind(graph, tensor, ir_common::ElementKind::Bfloat16);
}

// From `tensor` down through ToCopy consumers, each tensor on the way read by exactly one
// operator, to the first operator that is no ToCopy; that operator with the tensor it reads.
struct SoleConsumer {
  ir::OperatorIndex op;
  ir_common::TensorIndex reads;
};
std::optional<SoleConsumer> follow_sole_consumers(const ir::Graph& graph,
                                                  ir_common::TensorIndex tensor);
// The AddTensor that the walk above ends at, reading the tensor reached as its input #1 and
// writing a Float32 output #0.
std::optional<ir::OperatorIndex> find_add_consumer(const ir::Graph& graph,
                                                   ir_common::TensorIndex tensor);
// From `tensor` up through ToCopy producers to a DivTensor whose input #0 is Float32 and whose
// input #1 holds exactly one element.
std::optional<ir::OperatorIndex> find_div_producer(const ir::Graph& graph,
                                                   ir_common::TensorIndex tensor);

}  // namespace npu::preprocess
