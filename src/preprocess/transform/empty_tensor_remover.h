#pragma once
// EmptyTensorRemover: drops the empty inputs of an aten Cat. The remaining inputs are joined by a
// new Cat over the same output, or, when one is left, passed to the output by a connector; either
// takes over the output and so invalidates the old Cat, which the runner's removal clears away.
// The output keeps the type the Cat computed: a remaining input of another type (the dropped
// inputs took part in the promotion) is cast to it first, or, left alone, cast into the output
// instead of connected. The new Cat and the casts carry the old Cat's name.

#include "ir_common/tensor/tensor.h"
#include "preprocess/transform/graph_transformer.h"

namespace npu::preprocess {

class EmptyTensorRemover final : public GraphTransformer {
 public:
  void fmt(base::DebugFormatter& f) const override;
  base::Status transform(ir::Graph& graph, ir::OperatorIndex op) const override;
};

// Whether the tensor holds elements: a symbolic strided shape counts as empty only when its
// symbolic volume is the constant 0, any other shape when its volume is 0.
bool is_non_empty_tensor(const ir_common::TensorLike& tensor);

}  // namespace npu::preprocess
