// The graph's read side: tensor lookup over its map, operators, and the producer and consumer
// relations through the checkpoint layers.

#include <algorithm>

#include "ir/graph/graph.h"

namespace npu::ir {

namespace {

// The entry of the first layer, top first then newest checkpoint first, that holds the tensor.
template <class Layer>
const typename Layer::mapped_type* find_in_layers(const Layer& top,
                                                  const std::vector<Checkpoint>& checkpoints,
                                                  Layer Checkpoint::*member,
                                                  ir_common::TensorIndex tensor) {
  // An entry hides older ones whole, nothing is merged: if the top layer holds an empty consumer
  // list and a checkpoint holds {3}, the result is the empty list.
  if (const auto* found = top.find_value(tensor)) return found;
  for (auto layer = checkpoints.rbegin(); layer != checkpoints.rend(); ++layer) {
    if (const auto* found = ((*layer).*member).find_value(tensor)) return found;
  }
  return nullptr;
}

}  // namespace

const ir_common::TensorLike* Graph::find_tensor(ir_common::TensorIndex index) const {
  return tensors.inner.map.find_value(index);
}

ir_common::TensorLike* Graph::find_tensor_mut(ir_common::TensorIndex index) {
  return tensors.inner.map.find_value(index);
}

const Operator& Graph::operator_at(OperatorIndex index) const { return operators.get(index); }

std::optional<OperatorIndex> Graph::producer(ir_common::TensorIndex tensor) const {
  if (const OperatorIndex* found =
          find_in_layers(producer_map, checkpoints, &Checkpoint::producer_map, tensor)) {
    return *found;
  }
  return std::nullopt;
}

const std::vector<OperatorIndex>& Graph::consumers(ir_common::TensorIndex tensor) const {
  // Static, so the reference returned for a tensor without an entry stays valid after the call.
  // Otherwise the reference points into a layer's own list, and edits through top_consumers can
  // change it; invalidate_from therefore reads the size before removing.
  static const std::vector<OperatorIndex> kNone;
  const std::vector<OperatorIndex>* found =
      find_in_layers(consumer_map, checkpoints, &Checkpoint::consumer_map, tensor);
  return found ? *found : kNone;
}

// Null covers two cases: the operator has no input at this position, or no operator produces that
// input, as with a graph input.
const Operator* Graph::producer_of_input(const Operator& op, std::uint64_t position) const {
  const base::Result<ir_common::TensorIndex> input = op.option.input(position);
  if (!input) return nullptr;
  const std::optional<OperatorIndex> writer = producer(*input);
  return writer ? &operator_at(*writer) : nullptr;
}

// Graph outputs come first; a tensor in both lists appears twice.
std::vector<ir_common::TensorIndex> Graph::output_tensors() const {
  std::vector<ir_common::TensorIndex> all = outputs;
  all.insert(all.end(), hidden_outputs.begin(), hidden_outputs.end());
  return all;
}

// Validity is derived from the consumer lists that validate_from and invalidate_from edit. An
// operator reading tensors 1 and 2 but listed only under 1 is invalid; one without inputs is
// valid.
bool Graph::is_valid_operator(OperatorIndex index) const {
  for (const ir_common::TensorIndex input : operator_at(index).option.inputs()) {
    const std::vector<OperatorIndex>& list = consumers(input);
    if (std::find(list.begin(), list.end(), index) == list.end()) return false;
  }
  return true;
}

}  // namespace npu::ir
