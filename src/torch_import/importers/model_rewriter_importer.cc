// The model-rewriter importer: the 32-bit index gather and the two sparse selections, each one
// ModelRewriter operator; the selection's integers come as plain integers or Python values.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/checked.h"
#include "ir/graph/graph.h"
#include "ir/ops/model_rewriter_op.h"
#include "torch_import/importers/arguments.h"
#include "torch_import/importers/custom_importers.h"
#include "torch_import/importers/custom_messages.h"
#include "torch_import/importers/custom_operands.h"
#include "torch_import/importers/messages.h"
#include "torch_import/importers/py_values.h"
#include "torch_import/importers/tensor_arguments.h"

namespace npu::torch_import {

namespace {

using ir_common::TensorIndex;
namespace rewriter_msg = custom_import_messages;
namespace rewriter_op = ir::model_rewriter_op;

// Wraps one operation as the single-element list that every importer here returns. The operator
// takes the node's own name, not the `name` the importers pass to custom_output.
std::vector<ir::Operator> one_rewriter(const fx::Node& node, std::vector<TensorIndex> inputs,
                                       TensorIndex output, ir::ModelRewriterOp inner) {
  // Filled by push_back because an initializer list's elements are const: the operator would be
  // copied out of it rather than moved.
  std::vector<ir::Operator> operators;
  operators.push_back(
      ir::Operator{node.name, ir::kind::ModelRewriter{std::move(inputs), output, std::move(inner)}});
  return operators;
}

// A plain integer narrowed to T (the checked narrowing's text when it does not fit), else a
// Python integer read by `extract`, whose failure follows `not_integer`.
template <class T, class Extract>
base::Result<T> select_integer(const fx::Argument& argument, Extract extract,
                               std::string_view not_integer) {
  // A plain integer has to be handled here, since the Python readers refuse any argument that is
  // not a Value.
  if (const auto* plain = std::get_if<fx::ArgInt>(&argument.value)) {
    // With T as a 32-bit signed integer, 3000000000 does not fit and ends in the conversion error;
    // with T as an unsigned type, -1 does the same.
    const std::optional<T> value = base::try_narrow<T>(plain->value);
    if (!value) return base::make_error(std::string(rewriter_msg::kIntegerConversion));
    return *value;
  }
  // Every other kind lands here, so a float or a None gives `not_integer` followed by the reader's
  // own complaint.
  auto value = extract(argument);
  if (!value) return base::make_error(std::string(not_integer) + value.error().message());
  // This cast checks nothing, so `extract` must already keep the value within T, as extract_py_i32
  // does for int32_t and extract_py_u64 for uint64_t.
  return static_cast<T>(value.value());
}

base::Result<std::vector<ir::Operator>> import_gather_i32(const fx::Node& node,
                                                          std::string_view name,
                                                          TensorTable& table) {
  const TensorIndex output = NPU_TRY(custom_output(table, name));
  const TensorIndex data = NPU_TRY(custom_data_operand(node, table));
  const auto index = NPU_TRY(arg_to_tensor(positional_or_keyword(node, 2, "index"), table));
  if (!index) return node_error(rewriter_msg::kNoIndexInput, node);
  // Both places are read before one is chosen, so an error from the keyword read ends the import
  // even when position 1 holds a value.
  const std::optional<std::int64_t> dim_arg = NPU_TRY(get_arg<std::int64_t>(node, 1));
  const std::optional<std::int64_t> dim_kwarg = NPU_TRY(get_kwarg<std::int64_t>(node, "dim"));
  if (!dim_arg && !dim_kwarg) return node_error(rewriter_msg::kNoDim, node);
  const std::optional<bool> grad_arg = NPU_TRY(get_arg<bool>(node, 3));
  const std::optional<bool> grad_kwarg = NPU_TRY(get_kwarg<bool>(node, "sparse_grad"));
  // The position wins over the keyword: -1 at position 1 with `dim=2` gives -1, stored without
  // being wrapped to a non-negative axis. The check above guarantees that `*dim_kwarg` holds a
  // value when it is reached. A `sparse_grad` given in neither place is false.
  const rewriter_op::GatherI32 gather{dim_arg ? *dim_arg : *dim_kwarg,
                              grad_arg.value_or(grad_kwarg.value_or(false))};
  return one_rewriter(node, {data, *index}, output, ir::ModelRewriterOp{gather});
}

}  // namespace

// Builds the selection from one data tensor and one index tensor. The dummy index, the group size
// and the tile size are read by position alone.
base::Result<std::vector<ir::Operator>> import_sparse_select(const fx::Node& node,
                                                             std::string_view name,
                                                             TensorTable& table) {
  const TensorIndex output = NPU_TRY(custom_output(table, name));
  const TensorIndex data = NPU_TRY(custom_data_operand(node, table));
  const auto indices = NPU_TRY(arg_to_tensor_list(positional_or_keyword(node, 1, "indices"), table));
  if (!indices) return base::make_error(std::string(rewriter_msg::kNoIndices));
  // An empty list is refused just as a list of two is, and the message shows the list received.
  if (indices->size() != 1) {
    return base::make_error(std::string(rewriter_msg::kOneIndex) + base::bounded_debug_string(*indices));
  }
  // This has to come before the reads of `args[2]` and `args[3]`, which are indexed without a
  // bounds check.
  NPU_TRY(require_positional(node, 4));
  rewriter_op::SparseSelect select;
  // The index tensor is kept in the operation itself, and the input list built at the end holds
  // only the data tensor. Code that gathers the tensors an operator uses must look in both places.
  select.indices = *indices;
  select.axis = 0;
  select.dummy_index =
      NPU_TRY(select_integer<std::int32_t>(node.args[2], extract_py_i32, rewriter_msg::kThirdNotInteger));
  select.index_group_size =
      NPU_TRY(select_integer<std::uint64_t>(node.args[3], extract_py_u64, rewriter_msg::kFourthNotInteger));
  // Four arguments leave this at 1; a fifth replaces it.
  select.valid_count_tile_size = 1;
  if (node.args.size() >= 5) {
    select.valid_count_tile_size =
        NPU_TRY(select_integer<std::uint64_t>(node.args[4], extract_py_u64, rewriter_msg::kFifthNotInteger));
  }
  // Set the same for each selection; no argument of the node changes it.
  select.sparse_ratio = ir_common::SparseRatio{0.5f, 0.15f, true};
  return one_rewriter(node, {data}, output, ir::ModelRewriterOp{std::move(select)});
}

// Chooses the importer by the exact target name. Both selection names lead to the same code, and
// the operation built does not record which of them was called. The error for an unknown target
// becomes the last part of the joined message in node_to_operators.
base::Result<std::vector<ir::Operator>> import_model_rewriter(const fx::Node& node,
                                                              std::string_view name,
                                                              TensorTable& table) {
  const std::string& target = custom_target_name(node);
  if (target == "velmora::sparse_select" || target == "velmora::sparse_select_v1_5") {
    return import_sparse_select(node, name, table);
  }
  if (target == "velmora::gather_i32") return import_gather_i32(node, name, table);
  return node_error(importer_messages::kNotImportable, node);
}

}  // namespace npu::torch_import
