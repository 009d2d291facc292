#pragma once
// Rebuilding one strided boundary tensor as a densely stored standard tensor and a chain of aten
// copy operators (standard_layout.h finds both). The tensor keeps its index and takes the
// standard shape; the chain connects it with a new tensor of the view's sizes, which is returned
// to take the tensor's place in the operators. For an input (a graph input or a tensor with
// data) the chain produces the view from the standard tensor; for an output the operators write
// the view-sized tensor and the chain stores it into the standard one.

#include <optional>

#include "base/result.h"
#include "ir/graph/graph.h"

namespace npu::preprocess {

// The tensor of the view's sizes at the far end of the new chain, or nothing when no standard
// layout expresses the view within its memory (the graph is then unchanged). The standard
// tensor starts at the view's first element and must end within the tensor's data, or, for a
// tensor without data, at the view's last element: the caller's memory may end there, so a
// view with gaps that a slice would cut from a wider block stays strided. A tensor with data at
// a non-zero offset is never rebuilt: relabelling its buffer from the first element would drop
// the offset.
// Errors of adding the chain's operators are returned with what was added so far left in place.
base::Result<std::optional<ir_common::TensorIndex>> get_standard_shape_and_reverse_operators(
    ir::Graph& graph, ir_common::TensorIndex tensor, bool is_input);

// A tensor whose data the graph is given (a graph input or a tensor with data) and returns as it
// is (an output too). Nothing in the graph writes it, so a chain may only run from it to its
// readers; and it is returned whole, so it takes a standard layout only where that holds just
// the view's elements: the layout an output would take (a permutation of the view), and only
// where an input's is the same. The tensor at the chain's far end, or nothing (the graph is then
// unchanged).
base::Result<std::optional<ir_common::TensorIndex>> get_standard_shape_of_pass_through_tensor(
    ir::Graph& graph, ir_common::TensorIndex tensor);

}  // namespace npu::preprocess
