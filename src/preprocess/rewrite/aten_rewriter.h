#pragma once
// The aten rewriter: the masked division of bfloat16 attention scores. A bfloat16 tensor X,
// converted to float32 and divided by a one-element divisor D, gets a mask term added that is
// built from a boolean tensor B, either as (1 - B) times a huge negative constant (rule A) or
// as a selection between that constant and (1 - B) under (1 - B) taken as condition (rule B).
// The pass replaces the addition by where(B, X, lowest bfloat16), converted to float32 and
// divided by D, writing the tensor the addition wrote, so its readers and a graph output keep
// their tensor index.

#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

struct WhereDivMatch {
  ir_common::TensorIndex mask;     // B, the boolean tensor
  ir_common::TensorIndex input;    // X, the bfloat16 tensor
  ir_common::TensorIndex divisor;  // D
  ir_common::TensorIndex output;   // the sum the new division writes

  bool operator==(const WhereDivMatch&) const = default;
};

// Scans for rule A and applies its matches, then scans the changed graph for rule B and applies
// those. A SubTensor without exactly two inputs or a WhereSelf without exactly three ends the
// pass with its error, and the matches of the scan are dropped; a rewrite's error ends it as
// well. The graph keeps the rewrites applied before an error.
base::Status rewrite_aten_ops(ir::Graph& graph);

// The matches of each rule, in operator order, for the graph as it is.
base::Result<std::vector<WhereDivMatch>> scan_rule_a(const ir::Graph& graph);
base::Result<std::vector<WhereDivMatch>> scan_rule_b(const ir::Graph& graph);

// Adds K (a rank-0 bfloat16 tensor holding the lowest finite value), where(B, X, K), its
// conversion to float32 and the division by D writing `output`; then removes what the old
// addition alone needed and checks the whole graph. The graph must hold no checkpoint.
base::Status rewrite_where_div(ir::Graph& graph, const WhereDivMatch& match);

}  // namespace npu::preprocess
