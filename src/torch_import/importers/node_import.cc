#include "torch_import/importers/node_import.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "aten/non_finite.h"
#include "base/float_format.h"
#include "ir/graph/graph.h"
#include "torch_import/importers/custom_importers.h"
#include "torch_import/importers/custom_messages.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/messages.h"

namespace npu::torch_import {

base::Result<std::vector<ir::Operator>> node_to_operators(const fx::Node& node,
                                                          std::string_view name,
                                                          TensorTable& table) {
  namespace msg = custom_import_messages;
  if (const auto* builtin = std::get_if<fx::TargetBuiltinFn>(&node.target.value)) {
    if (builtin->name == "getitem") return std::vector<ir::Operator>();
  }
  if (!std::holds_alternative<fx::TargetTorchOp>(node.target.value)) {
    return base::make_error(std::string(importer_messages::kNotImportable) + std::string(name));
  }
  auto aten = import_aten(node, name, table);
  if (aten) {
    ImportedOp imported = std::move(aten).value();
    // Refused here, naming the node, rather than by the container's self-check later.
    if (const auto non_finite = aten::first_non_finite_attribute(imported.op)) {
      return base::make_error(fmt::format(
          fmt::runtime(importer_messages::kNonFiniteAttribute), name,
          std::get<fx::TargetTorchOp>(node.target.value).name, non_finite->attribute,
          base::display_f64(non_finite->value)));
    }
    std::vector<ir::Operator> operators;
    operators.push_back(ir::Operator{
        node.name, ir::kind::Aten{std::move(imported.inputs), std::move(imported.outputs),
                                  std::move(imported.op)}});
    return operators;
  }
  auto compression = import_model_compression(node, name, table);
  if (compression) return compression;
  auto rewriter = import_model_rewriter(node, name, table);
  if (rewriter) return rewriter;
  return base::make_error(std::string(importer_messages::kNotImportable) + std::string(name) +
                          std::string(msg::kAtenErr) + aten.error().message() +
                          std::string(msg::kCompressionErr) + compression.error().message() +
                          std::string(msg::kRewriterErr) + rewriter.error().message() +
                          std::string(msg::kErrEnd));
}

}  // namespace npu::torch_import
