/*
 * Sorts the inputs of an aten Cat into empty and non-empty ones, and the number kept decides what
 * follows. If nothing was dropped the graph stays as it is, and if nothing is left the transform
 * fails, naming the model's node. One kept input is connected or cast straight into the output;
 * several are cast where their type differs and joined by a new Cat. The replacement writes the
 * same output tensor as the old Cat, so its readers need no change.
 */
#include "preprocess/transform/empty_tensor_remover.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "aten/type_promotion.h"
#include "base/error_cause.h"
#include "ir_common/tensor/shape_queries.h"
#include "preprocess/transform/messages.h"

namespace npu::preprocess {

namespace {

// The FX node a tensor was imported from: the first of its PyTorch identities in their order.
std::optional<std::string> fx_origin(const ir_common::TensorLike& tensor) {
  const auto* some = std::get_if<ir_common::tensor_source::Some>(&tensor.source.value);
  if (some == nullptr) return std::nullopt;
  std::optional<ir_common::TensorUid> first;
  for (const ir_common::TensorUid& uid : some->tensor_uids) {
    // Keeping the smallest identity makes the answer independent of the order in which the uids
    // are visited.
    if (std::holds_alternative<ir_common::tensor_uid::PyTorch>(uid.value) &&
        (!first || uid < *first)) {
      first = uid;
    }
  }
  if (!first) return std::nullopt;
  return std::get<ir_common::tensor_uid::PyTorch>(first->value).node;
}

// A cast of `input` into `output`, which has the type it is cast to, named `name`.
base::Status add_cast(ir::Graph& graph, std::string name, ir_common::TensorIndex input,
                      ir_common::TensorIndex output) {
  // The target type is read from the output tensor, so that tensor must be in the graph with its
  // final type before this call.
  const ir_common::ElementKind kind = graph.get(output).element_type.kind();
  const auto cast_type = aten::aten_scalar_type(kind);
  if (!cast_type) {
    return base::make_error(fmt::format(
        transform_messages::kCatCastType, ir_common::element_kind_name(kind)));
  }
  const aten::op::ToCopy cast{aten::TensorOptions{*cast_type, aten::Device::cpu()}, false};
  NPU_TRY(graph.add_operator(
      ir::Operator{std::move(name), ir::kind::Aten{{input}, {output}, aten::Aten(cast)}}));
  return {};
}

}  // namespace

void EmptyTensorRemover::fmt(base::DebugFormatter& f) const { f.write("EmptyTensorRemover"); }

bool is_non_empty_tensor(const ir_common::TensorLike& tensor) {
  if (tensor.shape.get_if<ir_common::DynamicStridedShape>() != nullptr) {
    // A volume that does not reduce to a constant counts as non-empty, so an input that might hold
    // elements is not dropped.
    const base::Result<std::int64_t> volume = ir_common::sym_volume(tensor.shape).as_const();
    return !(volume.has_value() && *volume == 0);
  }
  return ir_common::volume(tensor.shape) != 0;
}

base::Status EmptyTensorRemover::transform(ir::Graph& graph, ir::OperatorIndex op) const {
  // A copy: the graph's operators move when one is added.
  const ir::OperatorKind kind = graph.operator_at(op).option;
  const auto* aten_kind = kind.get_if<ir::kind::Aten>();
  if (aten_kind == nullptr) return {};
  const auto* cat = aten_kind->inner->get_if<aten::op::Cat>();
  if (cat == nullptr) return {};
  if (aten_kind->outputs.size() != 1) {
    return base::make_error(std::string(transform_messages::kCatOutputs));
  }

  std::vector<ir_common::TensorIndex> non_empty_tensors;
  for (const ir_common::TensorIndex tensor : cat->tensors) {
    // Kept inputs stay in their original order, which the concatenation depends on.
    if (is_non_empty_tensor(graph.get(tensor))) non_empty_tensors.push_back(tensor);
  }
  // A Cat with an empty input list also leaves here, as 0 equals 0, so the error below needs at
  // least one input that was dropped.
  if (non_empty_tensors.size() == cat->tensors.size()) return {};
  const ir_common::TensorIndex output = aten_kind->outputs.front();
  if (non_empty_tensors.empty()) {
    const std::string origin =
        fx_origin(graph.get(output)).value_or(graph.operator_at(op).name);
    return base::with_cause(base::make_error(std::string(transform_messages::kAllTensorsEmpty)),
                            fmt::format(transform_messages::kEmptyCatOrigin, origin));
  }
  // What takes the Cat's place computes the type it computed: a kept input of another type
  // (the type a dropped one brought) is cast, and the new operators carry the Cat's name.
  const std::string name = graph.operator_at(op).name;
  const ir_common::ElementType result = graph.get(output).element_type;
  if (non_empty_tensors.size() == 1) {
    const ir_common::TensorIndex input = non_empty_tensors.front();
    // With one input left the output must have exactly its shape, because neither a connector nor
    // a cast changes a shape.
    if (!(graph.get(input).shape == graph.get(output).shape)) {
      return base::make_error(std::string(transform_messages::kDifferentShape));
    }
    if (graph.get(input).element_type != result) return add_cast(graph, name, input, output);
    NPU_TRY(graph.add_connector(input, output));
    return {};
  }
  // Each entry is replaced in place by its cast, so positions hold. If an empty Float32 input had
  // promoted two Bfloat16 ones, the output is Float32 and both kept inputs are cast.
  for (ir_common::TensorIndex& input : non_empty_tensors) {
    if (graph.get(input).element_type == result) continue;
    const ir_common::TensorIndex cast =
        graph.add_tensor(ir_common::TensorLike::from_shape(graph.get(input).shape, result));
    NPU_TRY(add_cast(graph, name, input, cast));
    input = cast;
  }
  // The joined tensors travel inside the Cat payload, so the separate input list is left empty.
  // `cat` points into the local copy of the kind, so its dim can still be read after casts were
  // added.
  ir::kind::Aten joined{{}, aten_kind->outputs,
                        aten::Aten(aten::op::Cat{std::move(non_empty_tensors), cat->dim})};
  NPU_TRY(graph.add_operator(ir::Operator{name, ir::OperatorKind(std::move(joined))}));
  return {};
}

}  // namespace npu::preprocess
