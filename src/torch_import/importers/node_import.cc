/*
 * Turns one FX node into operators by trying the importers in turn, and joins their messages when
 * all of them refuse. The target's kind is settled first, which is what lets the helpers read it
 * as a torch operator without checking again. An aten result must then pass two more checks, for
 * non-finite attributes and for strided reads; failing either ends the import at once, without a
 * try at the other importers. When nothing accepts the node, the aten error is searched for a
 * refused bool, so that the user gets a plainer cause.
 */
#include "torch_import/importers/node_import.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "aten/non_finite.h"
#include "base/debug.h"
#include "base/error_cause.h"
#include "base/float_format.h"
#include "ir/graph/graph.h"
#include "torch_import/importers/custom_importers.h"
#include "torch_import/importers/custom_messages.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/messages.h"
#include "torch_import/importers/strided_reads.h"

namespace npu::torch_import {

namespace {

// The refusal of a bool argument as a tensor operand, in the aten importer's words.
bool refused_as_operand(const fx::Argument& argument, const base::ErrorReport& aten_error) {
  if (!std::holds_alternative<fx::ArgBool>(argument.value)) return false;
  // The cause is recognised by text: the message that the operand conversion would give for this
  // argument is rebuilt and compared whole. If the wording of that message changes in one place
  // only, the match fails quietly and the plainer cause is lost.
  return aten_error.message() == std::string(importer_messages::kTransformPrefix) +
                                     base::bounded_debug_string(argument) +
                                     std::string(importer_messages::kToTensorIndex);
}

// Which bool argument the aten importer refused as a tensor operand, said in a user's words;
// nothing when it refused something else.
std::optional<std::string> bool_operand_cause(const fx::Node& node,
                                              const base::ErrorReport& aten_error) {
  // Call this only for a bool argument of a torch-operator node, because both `std::get` calls
  // throw on another kind. The format is read at run time, so its placeholders must keep agreeing
  // with these four values.
  auto cause = [&](std::string argument, const fx::Argument& value) {
    return fmt::format(fmt::runtime(importer_messages::kBoolOperand), argument, node.name,
                       std::get<fx::TargetTorchOp>(node.target.value).name,
                       std::get<fx::ArgBool>(value.value).value ? "True" : "False");
  };
  for (std::size_t i = 0; i < node.args.size(); ++i) {
    // Positions count from zero, so a bool given as the second argument is reported as "1".
    // Positions are searched before keywords, and the first match is named.
    if (refused_as_operand(node.args[i], aten_error)) return cause(std::to_string(i), node.args[i]);
  }
  for (const auto& [keyword, value] : node.kwargs) {
    if (refused_as_operand(value, aten_error)) {
      return cause(fmt::format(fmt::runtime(importer_messages::kKeywordArgument), keyword), value);
    }
  }
  return std::nullopt;
}

// The refusal of an as_strided that reads other elements of its operand than the compiled graph
// reads, in the operand's traced layout (the table's strided shape); none for a read nothing
// uses, which the graph drops.
std::optional<base::ErrorReport> strided_read_refusal(const fx::Node& node, std::string_view name,
                                                      const ImportedOp& imported,
                                                      const TensorTable& table) {
  const auto* read = imported.op.get_if<aten::op::AsStrided>();
  // The test for empty inputs also protects the `front()` call below.
  if (read == nullptr || imported.inputs.empty() || node.users.empty()) return std::nullopt;
  const auto* layout =
      table.tensors.get(imported.inputs.front()).shape.get_if<ir_common::StridedShape>();
  // An operand whose shape is held in another form passes with no comparison, as there are no
  // traced strides to compare.
  if (layout == nullptr) return std::nullopt;
  std::vector<std::uint64_t> sizes;
  std::vector<std::int64_t> strides;
  // Splits the axes into two lists that stay in step: axes of size 2 with stride 3 and size 3 with
  // stride 1 become sizes {2, 3} and strides {3, 1}.
  for (const ir_common::TagSizeStride& axis : layout->axes) {
    sizes.push_back(axis.size);
    strides.push_back(axis.stride);
  }
  auto fault = as_strided_read_fault(sizes, strides, *read);
  if (!fault) return std::nullopt;
  return base::make_error(fmt::format(fmt::runtime(importer_messages::kAsStridedReads), name,
                                      std::get<fx::TargetTorchOp>(node.target.value).name,
                                      *fault));
}

}  // namespace

base::Result<std::vector<ir::Operator>> node_to_operators(const fx::Node& node,
                                                          std::string_view name,
                                                          TensorTable& table) {
  namespace msg = custom_import_messages;
  if (const auto* builtin = std::get_if<fx::TargetBuiltinFn>(&node.target.value)) {
    // An empty list is a success, not a refusal. Any other builtin falls through to the check
    // below and is refused there.
    if (builtin->name == "getitem") return std::vector<ir::Operator>();
  }
  // Past this point the target is known to be a torch operator, and the later `std::get` calls
  // rely on it.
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
    // This must run before the operator is built, since building it moves out the inputs and the
    // operation that the check reads.
    if (auto refusal = strided_read_refusal(node, name, imported, table)) return *refusal;
    std::vector<ir::Operator> operators;
    operators.push_back(ir::Operator{
        node.name, ir::kind::Aten{std::move(imported.inputs), std::move(imported.outputs),
                                  std::move(imported.op)}});
    return operators;
  }
  // Any aten failure leads here, not just an unknown name. A known aten operator with a bad
  // argument is therefore offered to the other two importers as well, and `aten` is kept so that
  // its error can be quoted below.
  auto compression = import_model_compression(node, name, table);
  if (compression) return compression;
  auto rewriter = import_model_rewriter(node, name, table);
  if (rewriter) return rewriter;
  base::ErrorReport refusal = base::make_error(
      std::string(importer_messages::kNotImportable) + std::string(name) +
      std::string(msg::kAtenErr) + aten.error().message() + std::string(msg::kCompressionErr) +
      compression.error().message() + std::string(msg::kRewriterErr) +
      rewriter.error().message() + std::string(msg::kErrEnd));
  // Only the aten error is examined. The plainer sentence is attached as a cause, leaving the
  // joined message as it is.
  if (auto cause = bool_operand_cause(node, aten.error())) {
    return base::with_cause(refusal, std::move(*cause));
  }
  return refusal;
}

}  // namespace npu::torch_import
