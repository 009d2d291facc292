#include "torch_import/importers/custom_operands.h"

#include "base/panic.h"
#include "torch_import/cluster/refusal_context.h"
#include "torch_import/importers/arguments.h"
#include "torch_import/importers/custom_messages.h"
#include "torch_import/importers/tensor_arguments.h"

namespace npu::torch_import {

const std::string& custom_target_name(const fx::Node& node) {
  const auto* target = std::get_if<fx::TargetTorchOp>(&node.target.value);
  if (target == nullptr) base::panic(std::string(custom_import_messages::kNotTorchOp));
  return target->name;
}

base::Result<ir_common::TensorIndex> custom_output(const TensorTable& table, std::string_view name) {
  return NPU_TRY(collect_outputs(table, name, 1)).front();
}

base::ErrorReport node_error(std::string_view text, const fx::Node& node) {
  return base::make_error(std::string(text) + node_with_operator(node));
}

base::Result<ir_common::TensorIndex> custom_data_operand(const fx::Node& node, TensorTable& table) {
  const auto data = NPU_TRY(arg_to_tensor(positional_or_keyword(node, 0, "self"), table));
  if (!data) return node_error(custom_import_messages::kNoDataInput, node);
  return *data;
}

base::Status require_positional(const fx::Node& node, std::size_t count) {
  if (node.args.size() >= count) return {};
  return node_error(custom_import_messages::kTooFewArguments, node);
}

}  // namespace npu::torch_import
