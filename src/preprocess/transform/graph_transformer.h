#pragma once
// GraphTransformer: the interface of a local rewrite that looks at one operator of a DFG and may
// change the graph around it. Answering success without changing anything is the normal answer
// for an operator that does not match. The runner (runner.h) applies a list of them.

#include <string>

#include "base/debug.h"
#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

class GraphTransformer {
 public:
  virtual ~GraphTransformer() = default;

  // The debug form: the transformer's name, no fields.
  virtual void fmt(base::DebugFormatter& f) const = 0;
  // Rewrites the graph around the operator when it matches.
  virtual base::Status transform(ir::Graph& graph, ir::OperatorIndex op) const = 0;
  // The title of the graphs logged after this transformer added operators; by default the text
  // of the debug form.
  virtual std::string name() const;
};

void debug_fmt(base::DebugFormatter& f, const GraphTransformer& transformer);

}  // namespace npu::preprocess
