// The operators that only move data, by kind, with the tensors that share the data through each
// and the element types each requires of them.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/checked.h"
#include "base/debug.h"
#include "ir/ops/model_rewriter_op.h"
#include "preprocess/custom_types/custom_tensor_inference.h"
#include "preprocess/custom_types/messages.h"

namespace npu::preprocess {

namespace {

using aten::AtenKind;
using ir_common::TensorIndex;
namespace msg = custom_type_messages;

using TensorList = std::vector<TensorIndex>;
using MemoryResult = base::Result<std::optional<TensorList>>;

// How an operator moves its data.
enum class Movement { None, Copy, Gather, Scatter, Cat };

// A kind that is not listed counts as one that computes, and reaching it makes the conversion
// fail. A kind may be added only if its output holds the operand's elements unchanged and
// aten_tensors picks the right operands for its movement.
Movement aten_movement(AtenKind kind) {
  switch (kind) {
    case AtenKind::Expand:
    case AtenKind::Permute:
    case AtenKind::Clone:
    case AtenKind::View:
    case AtenKind::ExpandCopy:
    case AtenKind::PermuteCopy:
    case AtenKind::SliceCopyTensor:
    case AtenKind::SqueezeCopyDim:
    case AtenKind::TCopy:
    case AtenKind::TransposeCopyInt:
    case AtenKind::UnsqueezeCopy:
    case AtenKind::ViewCopy:
      return Movement::Copy;
    case AtenKind::IndexTensor:
    case AtenKind::Gather:
      return Movement::Gather;
    case AtenKind::IndexPut:
      return Movement::Scatter;
    case AtenKind::Cat:
      return Movement::Cat;
    default:
      return Movement::None;
  }
}

// Source and destination of one element type, else `text` naming the operator and both.
MemoryResult pair_of_one_type(const ir::Graph& graph, const ir::OperatorKind& op_kind,
                              std::string_view text, TensorIndex source, TensorIndex destination,
                              TensorList shared) {
  // Only source and destination are compared; the list to hand back may hold further tensors, as
  // it does for a scatter.
  if (same_element_type(graph, source, destination)) return std::optional<TensorList>(std::move(shared));
  return base::make_error(fmt::format(
      fmt::runtime(text), base::dbg(op_kind), base::dbg(source), base::dbg(destination),
      base::dbg(graph.get(source).element_type), base::dbg(graph.get(destination).element_type)));
}

// An operand list of another length: the whole text is the list's debug form.
base::ErrorReport operand_count_error(const TensorList& inputs) {
  return base::make_error(base::debug_string(inputs));
}

MemoryResult aten_tensors(const ir::Graph& graph, const ir::OperatorKind& op_kind,
                          const aten::Aten& aten) {
  const TensorList inputs = op_kind.inputs();
  const TensorList outputs = op_kind.outputs();
  switch (aten_movement(aten.kind())) {
    case Movement::None:
      return std::optional<TensorList>();
    case Movement::Copy:
    case Movement::Gather: {
      // Only operand 0 carries the data. Further operands, such as the indices of a gather, stay
      // out of the list, so the search does not pass on to them and they keep their type.
      const TensorIndex in = base::at(inputs, 0);
      const TensorIndex out = base::at(outputs, 0);
      // Copy and gather share the same check and differ only in the text of the error.
      const std::string_view text =
          aten_movement(aten.kind()) == Movement::Copy ? msg::kMemoryTypes : msg::kGatherTypes;
      return pair_of_one_type(graph, op_kind, text, in, out, {in, out});
    }
    case Movement::Scatter: {
      // Exactly three operands are needed because they are taken by position: operand 1 is the
      // source written into operand 0, and the last one is not shared. The output's type is not
      // compared here; follow() tests it against the fake type unless the search came from the
      // output itself.
      if (inputs.size() != 3) return operand_count_error(inputs);
      return pair_of_one_type(graph, op_kind, msg::kScatterTypes, inputs[1], inputs[0],
                              {inputs[1], inputs[0], base::at(outputs, 0)});
    }
    case Movement::Cat: {
      const TensorIndex out = base::at(outputs, 0);
      // One result has one element type, so the inputs must change together: for a cat of tensors
      // 3 and 5 into 8 the list is 3, 5, 8, and reaching any of them queues the other two. Each
      // input is compared with the output, which also makes the inputs equal to one another.
      for (const TensorIndex in : inputs) {
        if (!same_element_type(graph, in, out)) {
          return base::make_error(fmt::format(fmt::runtime(msg::kCatTypes), base::dbg(op_kind),
                                              base::dbg(inputs), base::dbg(out)));
        }
      }
      TensorList shared = inputs;
      shared.push_back(out);
      return std::optional<TensorList>(std::move(shared));
    }
  }
  // Each enumerator returns inside the switch; this covers the path that the language still allows
  // past it.
  return std::optional<TensorList>();
}

MemoryResult rewriter_tensors(const ir::Graph& graph, const ir::OperatorKind& op_kind,
                              const ir::kind::ModelRewriter& rewriter) {
  // GatherI32 must have exactly two operands, of which only the first is data. The other rewriter
  // operators need at least one operand and have no further count check.
  if (std::holds_alternative<ir::model_rewriter_op::GatherI32>(rewriter.inner->value) &&
      rewriter.inputs.size() != 2) {
    return operand_count_error(rewriter.inputs);
  }
  // Any ModelRewriter operator is treated as moving operand 0 to its output, so a new one that
  // computes values must be told apart before this point.
  const TensorIndex in = base::at(rewriter.inputs, 0);
  return pair_of_one_type(graph, op_kind, msg::kMemoryTypes, in, rewriter.output,
                          {in, rewriter.output});
}

}  // namespace

// Shapes are left out on purpose of the comparison: a view or a permutation changes them without
// touching the data.
bool same_element_type(const ir::Graph& graph, TensorIndex a, TensorIndex b) {
  return graph.get(a).element_type == graph.get(b).element_type;
}

// The result has three outcomes: a list lets the search go on, an empty optional makes follow()
// report that the operator is not a memory operation, and an error is passed on with its own text.
MemoryResult memory_operation_tensors(const ir::Graph& graph, ir::OperatorIndex index) {
  const ir::OperatorKind& op_kind = graph.operator_at(index).option;
  if (const auto* aten_kind = op_kind.get_if<ir::kind::Aten>()) {
    return aten_tensors(graph, op_kind, *aten_kind->inner);
  }
  if (const auto* rewriter = op_kind.get_if<ir::kind::ModelRewriter>()) {
    return rewriter_tensors(graph, op_kind, *rewriter);
  }
  // Compression operators end up here too, so a cast that is not a checked seed stops the search.
  return std::optional<TensorList>();
}

}  // namespace npu::preprocess
