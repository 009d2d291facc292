// The frame's fixed steps: outputs, then required operands, then the row's attributes.

#include "torch_import/importers/frame.h"

#include "torch_import/importers/arguments.h"
#include "torch_import/importers/tensor_arguments.h"

namespace npu::torch_import {

void missing_required_value() { base::panic(std::string(base::panic_text::kUnwrapNone)); }

base::Result<ir_common::TensorIndex> required_operand(const fx::Node& node, TensorTable& table,
                                                      std::size_t position,
                                                      std::string_view keyword) {
  auto tensor = NPU_TRY(arg_to_tensor(positional_or_keyword(node, position, keyword), table));
  if (!tensor.has_value()) missing_required_value();
  return *tensor;
}

base::Result<ImportedOp> import_row(const PlainRow& row, const fx::Node& node,
                                    std::string_view name, TensorTable& table) {
  ImportedOp imported;
  if (row.all_outputs) {
    imported.outputs = collect_all_outputs(table, name);
  } else {
    imported.outputs = NPU_TRY(collect_outputs(table, name, row.outputs));
  }
  imported.inputs.reserve(row.operands.size());
  for (const Operand& operand : row.operands) {
    if (!operand.optional) {
      imported.inputs.push_back(NPU_TRY(required_operand(node, table, operand.position,
                                                         operand.keyword)));
      continue;
    }
    auto tensor = NPU_TRY(
        arg_to_tensor(positional_or_keyword(node, operand.position, operand.keyword), table));
    if (tensor.has_value()) imported.inputs.push_back(*tensor);
  }
  imported.op = NPU_TRY(row.read_attrs(row, node, table));
  return imported;
}

}  // namespace npu::torch_import
