#pragma once
// The preprocessing driver: the fixed series of passes every freshly imported cluster graph goes
// through before anything else sees it. It takes no options, keeps no state, takes no
// checkpoint of its own and logs nothing; the first error of a step is returned unchanged and no
// later step runs. The graph keeps what the steps did up to the failure: the caller drops it.

#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

// In order:
//   1. the results of IndexPut operators become hidden outputs (in operator order), so that
//   2. removing what the outputs do not reach keeps the in-place writes and what feeds them;
//   3. results that an operator reads anyway stop being hidden outputs;
//   4. the unstride pass;
//   5. the custom tensor inference;
//   6. the empty-tensor removal;
//   7. the aten rewriter;
//   8. the whole-graph check, whose result is the driver's.
base::Status preprocess_dfg(ir::Graph& graph);

// The aten IndexPut operators of the graph, in insertion order.
std::vector<ir::OperatorIndex> collect_index_put_operators(const ir::Graph& graph);

// Runs a transformer runner holding only the empty-tensor remover, without logger, removing
// unused parts at the end; the graph must hold no checkpoint.
base::Status run_empty_tensor_remover(ir::Graph& graph);

}  // namespace npu::preprocess
