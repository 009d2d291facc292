#pragma once
// The outcome of importing one hand-built node (an operator, an error report or a stop) as
// comparable text, and the tensor table the shape, view, scatter and subtraction cases read.

#include <string>
#include <variant>

#include "base/debug.h"
#include "base/panic.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"

namespace npu::torch_import::testing {

struct ShapeImportFailed {
  std::string message;
};
struct ShapeImportStopped {
  std::string message;
};
using ShapeImportOutcome = std::variant<ImportedOp, ShapeImportFailed, ShapeImportStopped>;

inline ShapeImportOutcome shape_import_outcome(const fx::Node& node, TensorTable& table) {
  try {
    auto result = import_aten(node, node.name, table);
    if (result.is_error()) return ShapeImportFailed{result.error().message()};
    return std::move(*result);
  } catch (const base::Panic& panic) {
    return ShapeImportStopped{panic.message()};
  }
}

inline std::string shape_outcome_text(const ShapeImportOutcome& outcome) {
  if (const auto* op = std::get_if<ImportedOp>(&outcome)) return base::debug_string(*op);
  if (const auto* failed = std::get_if<ShapeImportFailed>(&outcome)) {
    return "error: " + failed->message;
  }
  return "stop: " + std::get<ShapeImportStopped>(outcome).message;
}

inline ImportedOp shape_imported(std::vector<std::uint64_t> inputs,
                                 std::vector<std::uint64_t> outputs, aten::Aten op) {
  ImportedOp out;
  for (auto i : inputs) out.inputs.push_back(ir_common::TensorIndex{i});
  for (auto o : outputs) out.outputs.push_back(ir_common::TensorIndex{o});
  out.op = std::move(op);
  return out;
}

// Operands x -> 0, y -> 1, z -> 2; "out" has three outputs (3, 4, 5); "gap" has outputs 0 -> 6
// and 2 -> 7 but no output 1. The next constant gets index 8.
inline TensorTable shape_operand_table() {
  TensorTable table;
  const std::pair<const char*, std::uint64_t> keys[] = {
      {"x", 0}, {"y", 0}, {"z", 0}, {"out", 0}, {"out", 1}, {"out", 2}, {"gap", 0}, {"gap", 2}};
  for (const auto& [node, output] : keys) {
    auto index = table.tensors.push(ir_common::TensorLike::from_sizes(
        {2, 3}, ir_common::ElementType(ir_common::ElementKind::Float32)));
    table.uids.emplace(pytorch_uid(node, output), index);
  }
  return table;
}

}  // namespace npu::torch_import::testing
