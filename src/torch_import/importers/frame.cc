// The frame's fixed steps: outputs, then required operands, then the row's attributes.

#include "torch_import/importers/frame.h"

#include <fmt/format.h>

#include "base/bounded_text.h"
#include "torch_import/importers/arguments.h"
#include "torch_import/importers/messages.h"
#include "torch_import/importers/tensor_arguments.h"

namespace npu::torch_import {

namespace {

// "'self' (position 0)", "'alpha' (keyword only)" or "at position 2".
std::string argument_label(std::size_t position, std::string_view keyword) {
  const std::string shown = base::bounded_text(keyword);
  // This test comes first because kNoPosition is the largest size_t value, which the two formats
  // below would print as if it were a real position.
  if (position == kNoPosition) return fmt::format("'{}' (keyword only)", shown);
  if (keyword.empty()) return fmt::format("at position {}", position);
  return fmt::format("'{}' (position {})", shown, position);
}

// The message is chosen at run time, so fmt::runtime turns off the compile-time format check. Each
// text passed here must take its values in this order: node name, operator name, argument label. A
// text with more placeholders than that makes fmt throw when the refusal is built.
base::ErrorReport missing_value(std::string_view message, const fx::Node& node,
                                std::string label) {
  return base::make_error(fmt::format(fmt::runtime(message), base::bounded_text(node.name),
                                      base::bounded_text(node.torch_op_name()), label));
}

}  // namespace

base::ErrorReport missing_operand(const fx::Node& node, std::size_t position,
                                  std::string_view keyword) {
  return missing_value(importer_messages::kMissingOperand, node,
                       argument_label(position, keyword));
}

base::ErrorReport missing_attribute(const fx::Node& node, const Attr& attribute) {
  return missing_value(importer_messages::kMissingAttribute, node,
                       argument_label(attribute.position, attribute.keyword));
}

base::Result<ir_common::TensorIndex> required_operand(const fx::Node& node, TensorTable& table,
                                                      std::size_t position,
                                                      std::string_view keyword) {
  // Two failures stay apart here: a conversion error is returned unchanged, while a successful
  // conversion that yields no tensor becomes the missing_operand refusal.
  auto tensor = NPU_TRY(arg_to_tensor(positional_or_keyword(node, position, keyword), table));
  if (!tensor.has_value()) return missing_operand(node, position, keyword);
  return *tensor;
}

base::Result<ImportedOp> import_row(const PlainRow& row, const fx::Node& node,
                                    std::string_view name, TensorTable& table) {
  ImportedOp imported;
  // With all_outputs set, row.outputs is not read.
  if (row.all_outputs) {
    imported.outputs = collect_all_outputs(table, name);
  } else {
    imported.outputs = NPU_TRY(collect_outputs(table, name, row.outputs));
  }
  // This is an upper bound, since absent optional operands add nothing.
  imported.inputs.reserve(row.operands.size());
  for (const Operand& operand : row.operands) {
    if (!operand.optional) {
      imported.inputs.push_back(NPU_TRY(required_operand(node, table, operand.position,
                                                         operand.keyword)));
      continue;
    }
    auto tensor = NPU_TRY(
        arg_to_tensor(positional_or_keyword(node, operand.position, operand.keyword), table));
    // An absent optional operand leaves no gap, so later ones move up: for operands A, optional B
    // and C with B absent, inputs is {A, C} and C sits at index 1.
    if (tensor.has_value()) imported.inputs.push_back(*tensor);
  }
  // Attributes come last, so a node lacking both an operand and an attribute is refused for the
  // operand. The pointer is null in a default PlainRow; plain_row fills it in.
  imported.op = NPU_TRY(row.read_attrs(row, node, table));
  return imported;
}

}  // namespace npu::torch_import
