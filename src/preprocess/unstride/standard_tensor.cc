#include "preprocess/unstride/standard_tensor.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "base/strided_extent.h"
#include "base/trace.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape_queries.h"
#include "preprocess/unstride/messages.h"
#include "preprocess/unstride/standard_layout.h"

namespace npu::preprocess {

namespace {

void trace_unexpected_permutation(const ir_common::StridedShape& shape,
                                  const std::vector<std::uint64_t>& sizes,
                                  const std::vector<std::uint64_t>& strides) {
  NPU_TRACE(base::TraceLevel::Debug, unstride_messages::kTraceTarget,
            fmt::format(fmt::runtime(unstride_messages::kUnexpectedPermutation), base::dbg(shape),
                        base::dbg(strides), base::dbg(sizes)),
            {});
}

void trace_reverse_operators(ir_common::TensorIndex tensor, const ReverseOperators& pairs) {
  NPU_TRACE(base::TraceLevel::Debug, unstride_messages::kTraceTarget,
            fmt::format(fmt::runtime(unstride_messages::kReverseOperators), base::dbg(tensor),
                        base::dbg(pairs)),
            {});
}

// Adds the chain from the standard tensor to a new tensor of the view's sizes, the pairs walked
// from the standard end; returns that new tensor.
base::Result<ir_common::TensorIndex> add_reverse_chain(ir::Graph& graph,
                                                       ir_common::TensorIndex standard,
                                                       const ReverseOperators& pairs,
                                                       const std::vector<std::uint64_t>& view_sizes,
                                                       bool is_input) {
  ir_common::TensorIndex current = standard;
  for (std::size_t k = pairs.size(); k-- > 0;) {
    const std::vector<std::uint64_t>& next_sizes = k == 0 ? view_sizes : pairs[k - 1].first;
    const ir_common::TensorIndex next = graph.add_tensor(
        ir_common::TensorLike::from_sizes(next_sizes, graph.get(current).element_type));
    ir::kind::Aten copy = is_input ? ir::kind::Aten{{current}, {next}, pairs[k].second}
                                   : ir::kind::Aten{{next}, {current}, pairs[k].second};
    NPU_TRY(graph.add_operator(ir::OperatorKind(std::move(copy))));
    current = next;
  }
  return current;
}

// The view's sizes and strides, or nothing for a tensor with data at a non-zero offset:
// relabelling its buffer from the first element would drop the offset.
struct StridedView {
  ir_common::StridedShape shape;
  std::vector<std::uint64_t> sizes;
  std::vector<std::uint64_t> strides;
};

base::Result<std::optional<StridedView>> rebuildable_view(const ir_common::TensorLike& tensor) {
  StridedView view{*NPU_TRY(ir_common::as_strided(tensor.shape)), ir_common::sizes(tensor.shape),
                   NPU_TRY(ir_common::strides(tensor.shape))};
  if (tensor.buffer.checked_len() != 0 && view.shape.offset != 0) return std::nullopt;
  return std::optional<StridedView>(std::move(view));
}

// Whether the standard tensor lies within the memory the view may use from its first element:
// a tensor with data has its data; any other only the view's own elements, since the caller's
// tensor may end at the view's last one. (A slice always widens the standard tensor past that
// last element; an expand, a permutation or a view of one element never does.)
bool standard_tensor_fits(const ir_common::TensorLike& tensor, const StridedView& view,
                          const std::vector<std::uint64_t>& standard_sizes) {
  const ir_common::TensorShape standard = ir_common::UnlabeledShape{standard_sizes};
  if (tensor.buffer.checked_len() != 0) {
    const auto bytes = ir_common::checked_size_in_bytes(standard, tensor.element_type);
    return bytes && *bytes <= tensor.buffer.checked_len();
  }
  const auto elements = ir_common::checked_volume(standard);
  const auto span = base::strided_extent_bytes(0, view.sizes, view.strides, 1);
  return elements && span && *elements <= *span;
}

void trace_beyond_memory(const ir_common::StridedShape& shape,
                         const std::vector<std::uint64_t>& standard_sizes) {
  NPU_TRACE(base::TraceLevel::Debug, unstride_messages::kTraceTarget,
            fmt::format(fmt::runtime(unstride_messages::kBeyondMemory), base::dbg(shape),
                        base::dbg(standard_sizes)),
            {});
}

}  // namespace

base::Result<std::optional<ir_common::TensorIndex>> get_standard_shape_and_reverse_operators(
    ir::Graph& graph, ir_common::TensorIndex tensor, bool is_input) {
  const ir_common::TensorLike& original = graph.get(tensor);
  const ir_common::StridedShape shape = *NPU_TRY(ir_common::as_strided(original.shape));
  const base::TraceSpan span = base::TraceSpan::enter(
      unstride_messages::kTraceTarget, base::TraceLevel::Debug,
      "get_standard_shape_and_reverse_operators", [&] {
        return base::TraceFields{{"shape", base::debug_string(shape)},
                                 {"is_input", base::debug_string(is_input)}};
      });
  const std::optional<StridedView> view = NPU_TRY(rebuildable_view(original));
  if (!view) return std::nullopt;

  const std::vector<std::uint64_t>& view_sizes = view->sizes;
  std::vector<std::uint64_t> sizes = view->sizes;
  std::vector<std::uint64_t> strides = view->strides;
  ReverseOperators pairs;
  if (is_input) pairs = get_expand_op_and_shape_for_standard_layout(sizes, strides);
  std::optional<ReverseOperators> permutation =
      get_permutation_slice_op_and_shape_for_standard_layout(sizes, strides, is_input);
  if (!permutation) {
    trace_unexpected_permutation(shape, sizes, strides);
    pairs.clear();
  } else {
    for (ReverseOperator& pair : *permutation) pairs.push_back(std::move(pair));
  }
  if (!pairs.empty() && !standard_tensor_fits(original, *view, pairs.back().first)) {
    trace_beyond_memory(shape, pairs.back().first);
    pairs.clear();
  }
  trace_reverse_operators(tensor, pairs);
  if (pairs.empty()) return std::nullopt;

  graph.get_mut(tensor).shape = ir_common::UnlabeledShape{pairs.back().first};
  return std::optional<ir_common::TensorIndex>(
      NPU_TRY(add_reverse_chain(graph, tensor, pairs, view_sizes, is_input)));
}

base::Result<std::optional<ir_common::TensorIndex>> get_standard_shape_of_pass_through_tensor(
    ir::Graph& graph, ir_common::TensorIndex tensor) {
  const std::optional<StridedView> view = NPU_TRY(rebuildable_view(graph.get(tensor)));
  if (!view) return std::nullopt;
  // An expand or a slice would give the returned tensor other elements than the view's.
  std::vector<std::uint64_t> sizes = view->sizes;
  std::vector<std::uint64_t> strides = view->strides;
  if (!get_expand_op_and_shape_for_standard_layout(sizes, strides).empty()) return std::nullopt;
  const auto as_output = get_permutation_slice_op_and_shape_for_standard_layout(sizes, strides, false);
  const auto as_input = get_permutation_slice_op_and_shape_for_standard_layout(sizes, strides, true);
  if (!as_output || !as_input || as_output->size() != 1 || as_input->size() != 1 ||
      as_output->front().first != as_input->front().first) {
    return std::nullopt;
  }
  trace_reverse_operators(tensor, *as_input);
  graph.get_mut(tensor).shape = ir_common::UnlabeledShape{as_input->front().first};
  return std::optional<ir_common::TensorIndex>(
      NPU_TRY(add_reverse_chain(graph, tensor, *as_input, view->sizes, true)));
}

}  // namespace npu::preprocess
