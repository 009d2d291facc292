// One conversion from a fake to a real element type (seed check, breadth-first search through
// the data-moving operators, rewriting), the shape doubling of RawInt4, and the pass.
#include "preprocess/custom_types/custom_tensor_inference.h"

#include <fmt/format.h>

#include <deque>
#include <limits>
#include <set>
#include <string>

#include "base/checked.h"
#include "base/debug.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir/verify/shape_answers.h"
#include "preprocess/custom_types/messages.h"

namespace npu::preprocess {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using ir_common::TensorShape;
namespace msg = custom_type_messages;

// The text is only known at run time, so the arguments are not matched to it at compile time: a
// call must pass at least as many as the message has {} and in its order.
template <class... Args>
base::ErrorReport conversion_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

bool is_double_int4(const ElementType& type) { return type.kind() == ElementKind::DoubleInt4; }

// A tensor counts as static when its buffer holds at least one byte.
bool is_static(const ir_common::TensorLike& tensor) { return !tensor.buffer.as_bytes().empty(); }

// The state of one conversion; sets ordered by index so every walk over them is fixed.
struct Conversion {
  ir::Graph& graph;
  const ElementType& fake;
  const ElementType& real;
  SeedSelector selector;
  std::deque<TensorIndex> queue;
  std::set<ir::OperatorIndex> visited_operators;
  std::set<TensorIndex> visited_tensors;
  std::set<TensorIndex> graph_inputs;
  std::set<TensorIndex> graph_outputs;

  // Nothing in the graph changes here. A tensor that already has the real type is skipped and its
  // operator stays unvisited. DoubleInt4 is accepted only at a seed: follow() refuses it on a
  // tensor reached through an operator.
  base::Status check_seeds(const std::vector<EmulationSeed>& seeds) {
    for (const EmulationSeed& seed : seeds) {
      const ElementType& type = graph.get(seed.tensor).element_type;
      if (type == real) continue;
      if (type != fake && !is_double_int4(type)) {
        return conversion_error(msg::kSeedType, base::dbg(seed.tensor), type.to_string(),
                                fake.to_string(), real.to_string());
      }
      queue.push_back(seed.tensor);
      // Marked as handled because the search would otherwise meet the cast next to its own tensor,
      // and follow() refuses operators that the selector picks.
      visited_operators.insert(seed.op);
    }
    return {};
  }

  // The producer and consumers of t not handled yet, in that order.
  base::Result<std::vector<ir::OperatorIndex>> candidates_of(TensorIndex t) const {
    std::vector<ir::OperatorIndex> candidates;
    // The visited test is nested so that a tensor whose producer was already handled does not fall
    // into the branch for tensors without a producer. Without one, the data must come from a graph
    // input or a static buffer.
    if (const std::optional<ir::OperatorIndex> producer = graph.producer(t)) {
      if (!visited_operators.contains(*producer)) candidates.push_back(*producer);
    } else if (!graph_inputs.contains(t) && !is_static(graph.get(t))) {
      return conversion_error(msg::kNoSource, base::dbg(t), base::dbg(fake), base::dbg(real));
    }
    const std::vector<ir::OperatorIndex>& consumers = graph.consumers(t);
    // The same rule at the other end: data that no operator reads must be a graph output.
    if (consumers.empty() && !graph_outputs.contains(t)) {
      return conversion_error(msg::kNoUse, base::dbg(t), base::dbg(fake), base::dbg(real));
    }
    for (const ir::OperatorIndex consumer : consumers) {
      if (!visited_operators.contains(consumer)) candidates.push_back(consumer);
    }
    return candidates;
  }

  base::Status follow(TensorIndex t, ir::OperatorIndex candidate) {
    const auto not_memory_operation = [&] {
      return conversion_error(msg::kNotMemoryOperation, base::dbg(graph.operator_at(candidate).option),
                              base::dbg(fake), base::dbg(real));
    };
    // Seeds that passed check_seeds are already visited and do not arrive here. One that does, for
    // example a cast whose tensor had the real type from the start, ends the search with an error.
    if (NPU_TRY(selector(graph, candidate))) return not_memory_operation();
    const std::optional<std::vector<TensorIndex>> shared =
        NPU_TRY(memory_operation_tensors(graph, candidate));
    if (!shared) return not_memory_operation();
    // The type is compared whole with the fake type. Types change only in rewrite(), so a tensor
    // reached a second time still passes and is merely queued again.
    for (const TensorIndex u : *shared) {
      if (u == t) continue;
      const ElementType& type = graph.get(u).element_type;
      if (type != fake) {
        return conversion_error(msg::kReachedType, base::dbg(u), base::dbg(type), base::dbg(real));
      }
      queue.push_back(u);
    }
    // The search ends because handled operators are not offered again by candidates_of; tensors
    // themselves may be queued repeatedly.
    visited_operators.insert(candidate);
    return {};
  }

  // Breadth-first from the seed tensors. The input and output sets are filled first because
  // candidates_of consults them for each tensor, and visited_tensors collects what rewrite() will
  // change.
  base::Status search() {
    graph_inputs.insert(graph.inputs.begin(), graph.inputs.end());
    for (const TensorIndex t : graph.output_tensors()) graph_outputs.insert(t);
    while (!queue.empty()) {
      const TensorIndex t = queue.front();
      queue.pop_front();
      visited_tensors.insert(t);
      for (const ir::OperatorIndex candidate : NPU_TRY(candidates_of(t))) {
        NPU_TRY(follow(t, candidate));
      }
    }
    return {};
  }

  base::Status rewrite() {
    // One byte holds two 4-bit values, so a RawInt8 tensor of sizes [4, 8] becomes RawInt4 of
    // sizes [4, 16]. A change to Float8e4m3 keeps the shape, as both types take 8 bits.
    const bool to_int4 = real == ElementType(ElementKind::RawInt4);
    for (const TensorIndex t : visited_tensors) {
      ir_common::TensorLike& tensor = graph.get_mut(t);
      if (tensor.element_type == real) continue;
      const ElementKind kind = tensor.element_type.kind();
      if (to_int4 && (kind == ElementKind::RawInt8 || kind == ElementKind::DoubleInt4)) {
        // Done before the type is set, so a refused shape returns with this tensor still
        // unchanged.
        tensor.shape = NPU_TRY(double_last_dimension(tensor.shape));
      }
      tensor.element_type = real;
    }
    return {};
  }
};

base::Result<std::uint64_t> doubled(std::uint64_t size, const TensorShape& shape) {
  // Tested before multiplying because unsigned overflow wraps silently: 2^63 would become 0. The
  // largest size accepted is 2^63 - 1, which gives 2^64 - 2.
  if (size > std::numeric_limits<std::uint64_t>::max() / 2) {
    return conversion_error(msg::kInt4TooLong, base::dbg(shape));
  }
  return 2 * size;
}

}  // namespace

base::Result<TensorShape> double_last_dimension(const TensorShape& shape) {
  // The layout test stops for kinds that cannot answer; none of them can be doubled anyway.
  if (!ir::can_tell_contiguity(shape)) return conversion_error(msg::kInt4Unimplemented, base::dbg(shape));
  if (!ir_common::is_contiguous(shape)) return conversion_error(msg::kInt4Layout, base::dbg(shape));
  if (const auto* unlabeled = shape.get_if<ir_common::UnlabeledShape>()) {
    ir_common::UnlabeledShape result = *unlabeled;
    // back() on an empty list is undefined, so the shape of a single element is handled apart: its
    // one byte becomes two 4-bit values.
    if (result.sizes.empty()) {
      result.sizes.push_back(2);
    } else {
      result.sizes.back() = NPU_TRY(doubled(result.sizes.back(), shape));
    }
    return TensorShape(std::move(result));
  }
  if (const auto* strided = shape.get_if<ir_common::StridedShape>()) {
    ir_common::StridedShape result = *strided;
    if (result.axes.empty()) {
      result.axes.push_back({ir_common::AxisTag::none(), 2, 1});
      return TensorShape(std::move(result));
    }
    // Strides count elements, so a last axis twice as long pushes the outer axes twice as far
    // apart while its own stride stays. Sizes 2 and 3 with strides 3 and 1 become sizes 2 and 6
    // with strides 6 and 1.
    for (std::size_t i = 0; i + 1 < result.axes.size(); ++i) {
      const std::optional<std::int64_t> stride = base::try_mul<std::int64_t>(result.axes[i].stride, 2);
      if (!stride) return conversion_error(msg::kInt4TooLong, base::dbg(shape));
      result.axes[i].stride = *stride;
    }
    result.axes.back().size = NPU_TRY(doubled(result.axes.back().size, shape));
    return TensorShape(std::move(result));
  }
  return conversion_error(msg::kInt4Unimplemented, base::dbg(shape));
}

base::Status convert_fake_type(ir::Graph& graph, const ElementType& fake, const ElementType& real,
                               SeedSelector selector) {
  // Holds references to the graph and both types, so it must not outlive this call; the temporary
  // types passed by custom_tensor_inference live until the call has returned.
  Conversion conversion{graph, fake, real, selector, {}, {}, {}, {}, {}};
  const std::vector<EmulationSeed> seeds = NPU_TRY(collect_emulation_seeds(graph, selector));
  NPU_TRY(conversion.check_seeds(seeds));
  NPU_TRY(conversion.search());
  return conversion.rewrite();
}

base::Status custom_tensor_inference(ir::Graph& graph) {
  const ElementType raw_int8(ElementKind::RawInt8);
  // The second conversion collects its seeds from the graph this one leaves. A tensor turned into
  // Float8e4m3 is no longer of the fake type, so a RawInt4 cast that starts at it ends in an error
  // instead of converting it twice.
  NPU_TRY(convert_fake_type(graph, raw_int8, ElementType(ElementKind::Float8e4m3), select_fp8_seed));
  return convert_fake_type(graph, raw_int8, ElementType(ElementKind::RawInt4), select_int4_seed);
}

}  // namespace npu::preprocess
