// The model-compression importer: one ModelCompression operator per node, its variant chosen by
// the target name; the emulation casts read their cast type and scope from Python strings.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "ir/graph/graph.h"
#include "ir/ops/model_compression_op.h"
#include "torch_import/cluster/op_names.h"
#include "torch_import/importers/custom_importers.h"
#include "torch_import/importers/custom_messages.h"
#include "torch_import/importers/custom_operands.h"
#include "torch_import/importers/messages.h"
#include "torch_import/importers/py_values.h"

namespace npu::torch_import {

namespace {

using ir_common::ElementKind;
namespace compression_msg = custom_import_messages;
namespace compression_op = ir::model_compression_op;

// The cast-type names, matched exactly (case included).
constexpr std::array<std::pair<std::string_view, ElementKind>, 8> kCastTypes = {{
    {"float32", ElementKind::Float32},
    {"bfloat16", ElementKind::Bfloat16},
    {"bf16", ElementKind::Bfloat16},
    {"fp8-E4M3", ElementKind::Float8e4m3},
    {"int4", ElementKind::RawInt4},
    {"int5", ElementKind::RawInt5},
    {"int8", ElementKind::RawInt8},
    {"int9", ElementKind::RawInt9},
}};

// Indexes args[1] without a check of its own, so compression_op_of calls require_positional before
// it.
base::Result<ir_common::ElementType> cast_type_of(const fx::Node& node) {
  auto text = extract_py_string(node.args[1]);
  if (!text) return base::make_error(std::string(compression_msg::kSecondNotString) + text.error().message());
  // The comparison is exact: "bf16" and "bfloat16" both give Bfloat16, while "BF16" matches no
  // entry and ends in the error below, which quotes the text.
  for (const auto& [name, kind] : kCastTypes) {
    if (name == text.value()) return ir_common::ElementType(kind);
  }
  return base::make_error(std::string(compression_msg::kNoElementType) + text.value());
}

// The third positional argument: None is no scope, else an optional Python string.
base::Result<std::optional<std::string>> scope_of(const fx::Node& node) {
  const fx::Argument& argument = node.args[2];
  // None is a success holding an empty optional, not an error, and is settled before the Python
  // string reader runs.
  if (std::holds_alternative<fx::ArgNone>(argument.value)) return std::optional<std::string>();
  auto scope = extract_py_optional_string(argument);
  if (!scope) {
    return base::make_error(std::string(compression_msg::kThirdNotOptionalString) + scope.error().message());
  }
  return std::move(scope).value();
}

// Expects a target that import_model_compression has already accepted with
// is_model_compression_op, because the last return takes every name not matched above it. A new
// target accepted there needs its own branch here, or it becomes a TypeEmulationCastOut.
base::Result<ir::ModelCompressionOp> compression_op_of(const fx::Node& node,
                                                       std::string_view target) {
  if (target == "velmora::fp32_to_fp8_cast") return ir::ModelCompressionOp{compression_op::Fp32ToFp8e4{}};
  if (target == "velmora::away_from_zero_fp2fxp") return ir::ModelCompressionOp{compression_op::FpToFxp{}};
  // Placed after the two plain casts, which read no further arguments here and so are not held to
  // this count. It must stay ahead of cast_type_of and scope_of, which index args[1] and args[2]
  // directly.
  NPU_TRY(require_positional(node, 3));
  if (target == "velmora::type_emulation_in") {
    // The cast type is read before the scope, so when both are bad the error is about the cast
    // type.
    ir_common::ElementType cast_type = NPU_TRY(cast_type_of(node));
    std::optional<std::string> scope = NPU_TRY(scope_of(node));
    return ir::ModelCompressionOp{compression_op::TypeEmulationCastIn{std::move(cast_type), std::move(scope)}};
  }
  // Only the scope is used for this variant; args[1] is not read, though the count above still
  // covers it.
  return ir::ModelCompressionOp{compression_op::TypeEmulationCastOut{NPU_TRY(scope_of(node))}};
}

}  // namespace

base::Result<std::vector<ir::Operator>> import_model_compression(const fx::Node& node,
                                                                 std::string_view name,
                                                                 TensorTable& table) {
  const std::string& target = custom_target_name(node);
  // Refuses a foreign target before the tensor table is used, and guards the catch-all return in
  // compression_op_of.
  if (!is_model_compression_op(target)) return node_error(importer_messages::kNotImportable, node);
  // Output and data operand are resolved before the variant, so their errors win over one about
  // the cast type or scope.
  const ir_common::TensorIndex output = NPU_TRY(custom_output(table, name));
  const ir_common::TensorIndex data = NPU_TRY(custom_data_operand(node, table));
  ir::ModelCompressionOp inner = NPU_TRY(compression_op_of(node, target));
  std::vector<ir::Operator> operators;
  // The operator carries node.name, while the name parameter serves only to look up the output.
  // The single data tensor is the whole input list; cast type and scope travel inside the inner
  // op.
  operators.push_back(
      ir::Operator{node.name, ir::kind::ModelCompression{{data}, output, std::move(inner)}});
  return operators;
}

}  // namespace npu::torch_import
