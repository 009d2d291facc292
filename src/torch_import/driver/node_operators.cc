/*
 * Sorts a node by its target: a getitem yields an empty list, a torch operator goes through
 * import_aten and is wrapped as one Aten operator, and the rest is an error.
 */
#include "torch_import/driver/node_operators.h"

#include <string>
#include <utility>
#include <variant>

#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/messages.h"

namespace npu::torch_import {

base::Result<std::vector<ir::Operator>> node_operators(const fx::Node& node,
                                                       std::string_view name,
                                                       TensorTable& table) {
  if (const auto* builtin = std::get_if<fx::TargetBuiltinFn>(&node.target.value)) {
    // An empty list is success here; a builtin of another name falls through to the refusal below,
    // since its target holds no TargetTorchOp.
    if (builtin->name == "getitem") return std::vector<ir::Operator>();
  }
  if (!std::holds_alternative<fx::TargetTorchOp>(node.target.value)) {
    return base::make_error(std::string(importer_messages::kNotImportable) + std::string(name));
  }
  // A failed import returns its error from here, before an operator is built.
  ImportedOp imported = NPU_TRY(import_aten(node, name, table));
  std::vector<ir::Operator> operators;
  operators.push_back(ir::Operator{
      std::string(name), ir::kind::Aten{std::move(imported.inputs), std::move(imported.outputs),
                                        std::move(imported.op)}});
  return operators;
}

}  // namespace npu::torch_import
