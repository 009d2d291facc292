// The graph questions of the aten rewriter (pattern_walks.h). Walks step through operators of
// the graph, so each is bounded by the number of operators: a graph read from outside may hold
// a cycle of conversions, which ends the walk without an answer instead of looping.

#include "preprocess/rewrite/pattern_walks.h"

#include <cstdint>
#include <vector>

#include "ir_common/tensor/shape_queries.h"

namespace npu::preprocess {

namespace {

using ir_common::ElementKind;
using ir_common::TensorIndex;

// The lowest finite bfloat16 value, -255 * 2^120.
constexpr double kWalkLowestBfloat16 = -3.3895313892515355e38;
// The byte width that wrapped_f64_value measures lengths against, both the tensor's own view and
// the storage beneath it.
constexpr std::size_t kWalkF64Width = sizeof(double);

// An absent index and an index without an operator both come out as nullptr, so callers need a
// single check for "nothing there".
const ir::Operator* walk_operator(const ir::Graph& graph, std::optional<ir::OperatorIndex> index) {
  return index ? graph.operators.find(*index) : nullptr;
}

// An index that the graph reports as an error becomes nullptr here, which lets a walk end without
// an answer instead of failing.
const ir_common::TensorLike* walk_tensor(const ir::Graph& graph, TensorIndex index) {
  auto found = graph.try_get(index);
  return found.is_error() ? nullptr : found.value();
}

// The bounds check lets the walks ask for input #0 or #1 of an operator before its operand count
// is known.
std::optional<TensorIndex> walk_operand(const std::vector<TensorIndex>& operands,
                                      std::size_t position) {
  if (position >= operands.size()) return std::nullopt;
  return operands[position];
}

// A walk visits at most one operator per step.
std::size_t walk_bound(const ir::Graph& graph) { return graph.operators.size() + 1; }

}  // namespace

std::optional<double> wrapped_f64_value(const ir_common::TensorLike& tensor) {
  if (!tensor.shape.is_wrapped_scalar() || tensor.element_type.kind() != ElementKind::Float64) {
    return std::nullopt;
  }
  // The float view stops on lengths that are not whole values; such data is no constant here.
  const ir_common::Buffer& buffer = tensor.buffer;
  // A 4-byte buffer fails the minimum and a 12-byte one the remainder test. A 16-byte buffer
  // passes if its storage is also a multiple of eight and at least as long; only its first value
  // is then read.
  if (buffer.size() < kWalkF64Width || buffer.size() % kWalkF64Width != 0 ||
      buffer.storage().length() % kWalkF64Width != 0 || buffer.size() > buffer.storage().length()) {
    return std::nullopt;
  }
  return buffer.as_slice<double>()[0];
}

// The bound itself counts: -3.4e38 passes, while -1e38 does not.
bool is_huge_negative(double value) { return value <= kWalkLowestBfloat16; }

bool is_scalar_one(const ir_common::TensorLike& tensor) {
  const std::optional<double> value = wrapped_f64_value(tensor);
  // The comparison is exact, so 0.999 is not taken for one. The optional is tested first because
  // it must not be read when empty.
  return value && *value == 1.0;
}

bool is_huge_negative_scalar(const ir_common::TensorLike& tensor) {
  const std::optional<double> value = wrapped_f64_value(tensor);
  return value && is_huge_negative(*value);
}

std::optional<TensorIndex> find_source_of_kind(const ir::Graph& graph, TensorIndex tensor,
                                               ElementKind kind) {
  // The kind is tested before the producer, so a tensor already of that kind is its own answer.
  // For a Bool tensor converted once to Float32, the first step sees Float32 and moves up, and the
  // second returns the Bool tensor. One operator thus takes two steps, which is why walk_bound
  // adds one.
  for (std::size_t step = 0; step < walk_bound(graph); ++step) {
    const ir_common::TensorLike* t = walk_tensor(graph, tensor);
    if (t == nullptr) return std::nullopt;
    if (t->element_type.kind() == kind) return tensor;
    const ir::Operator* producer = walk_operator(graph, graph.producer(tensor));
    if (producer == nullptr) return std::nullopt;
    if (!is_aten<aten::op::ToCopy>(*producer)) return std::nullopt;
    const std::optional<TensorIndex> input = walk_operand(producer->option.inputs(), 0);
    if (!input) return std::nullopt;
    tensor = *input;
  }
  return std::nullopt;
}

std::optional<SoleConsumer> follow_sole_consumers(const ir::Graph& graph, TensorIndex tensor) {
  for (std::size_t step = 0; step < walk_bound(graph); ++step) {
    const std::vector<ir::OperatorIndex>& consumers = graph.consumers(tensor);
    // No reader and several readers both end the walk, since neither leaves one path to follow.
    if (consumers.size() != 1) return std::nullopt;
    const ir::Operator* consumer = graph.operators.find(consumers.front());
    if (consumer == nullptr) return std::nullopt;
    // By now `tensor` may be the output of the last ToCopy, so the answer reports the tensor this
    // operator really reads, not the one the walk began with.
    if (!is_aten<aten::op::ToCopy>(*consumer)) return SoleConsumer{consumers.front(), tensor};
    const std::optional<TensorIndex> output = walk_operand(consumer->option.outputs(), 0);
    if (!output) return std::nullopt;
    tensor = *output;
  }
  return std::nullopt;
}

std::optional<ir::OperatorIndex> find_add_consumer(const ir::Graph& graph, TensorIndex tensor) {
  const std::optional<SoleConsumer> end = follow_sole_consumers(graph, tensor);
  if (!end) return std::nullopt;
  // The walk has already found this operator under the same index, so it is fetched without
  // another null check.
  const ir::Operator& add = graph.operators.get(end->op);
  const auto* sum_op = aten_payload_if<aten::op::AddTensor>(add);
  if (sum_op == nullptr || !has_unit_alpha(*sum_op)) return std::nullopt;
  // The position matters: a sum reading the tensor as input #0 is refused. With fewer than two
  // inputs the operand is nullopt, which equals no index, so that case is refused too.
  if (walk_operand(add.option.inputs(), 1) != end->reads) return std::nullopt;
  const std::optional<TensorIndex> output = walk_operand(add.option.outputs(), 0);
  if (!output) return std::nullopt;
  const ir_common::TensorLike* sum = walk_tensor(graph, *output);
  if (sum == nullptr || sum->element_type.kind() != ElementKind::Float32) return std::nullopt;
  return end->op;
}

std::optional<ir::OperatorIndex> find_div_producer(const ir::Graph& graph, TensorIndex tensor) {
  for (std::size_t step = 0; step < walk_bound(graph); ++step) {
    // Kept beside the pointer because the index of the division, not the operator, is the answer.
    const std::optional<ir::OperatorIndex> index = graph.producer(tensor);
    const ir::Operator* producer = walk_operator(graph, index);
    if (producer == nullptr) return std::nullopt;
    const std::vector<TensorIndex> inputs = producer->option.inputs();
    if (is_aten<aten::op::ToCopy>(*producer)) {
      const std::optional<TensorIndex> input = walk_operand(inputs, 0);
      if (!input) return std::nullopt;
      tensor = *input;
      continue;
    }
    // The count is checked here because both operands are indexed directly below.
    if (!is_aten<aten::op::DivTensor>(*producer) || inputs.size() < 2) return std::nullopt;
    const ir_common::TensorLike* dividend = walk_tensor(graph, inputs[0]);
    const ir_common::TensorLike* divisor = walk_tensor(graph, inputs[1]);
    if (dividend == nullptr || divisor == nullptr) return std::nullopt;
    if (dividend->element_type.kind() != ElementKind::Float32) return std::nullopt;
    // The element count decides, not the rank, so a divisor of shape [1, 1] is accepted as well as
    // one of shape [1].
    if (ir_common::volume(divisor->shape) != 1) return std::nullopt;
    return index;
  }
  return std::nullopt;
}

}  // namespace npu::preprocess
