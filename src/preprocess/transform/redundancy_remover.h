#pragma once
// RedundancyRemover: when an operator and the producer of its input #0 both satisfy the
// predicate, the operator is replaced by a copy that reads the producer's input #0 instead. With
// a predicate accepting reshapes, a reshape of a reshape becomes one reshape; the first loses
// this reader and is removed once nothing else reads it.

#include <functional>

#include "preprocess/transform/graph_transformer.h"

namespace npu::preprocess {

class RedundancyRemover final : public GraphTransformer {
 public:
  using Predicate = std::function<bool(const ir::Operator&)>;

  explicit RedundancyRemover(Predicate predicate) : predicate_(std::move(predicate)) {}

  // The predicate is not shown.
  void fmt(base::DebugFormatter& f) const override;
  base::Status transform(ir::Graph& graph, ir::OperatorIndex op) const override;

 private:
  Predicate predicate_;
};

}  // namespace npu::preprocess
