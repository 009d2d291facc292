// The dispatch table: every supported aten name in its list order, paired with its importer
// (or none yet), built once and only read afterwards.

#include "torch_import/importers/dispatch.h"

#include <unordered_map>

#include "base/panic.h"
#include "torch_import/cluster/op_names.h"
#include "torch_import/cluster/refusal_context.h"
#include "torch_import/importers/frame.h"
#include "torch_import/importers/importer_groups.h"
#include "torch_import/importers/messages.h"

namespace npu::torch_import {

namespace {

struct DispatchTable {
  std::vector<AtenImporter> importers;
  // Each supported name, in list order, with the index of its importer (none when missing).
  std::vector<std::pair<std::string_view, const AtenImporter*>> entries;
  std::unordered_map<std::string_view, std::size_t> entry_of;
};

DispatchTable build_dispatch_table() {
  DispatchTable table;
  for (auto group : {&first_importers, &second_importers, &third_importers, &unary_importers,
                     &binary_importers, &single_operand_importers, &activation_importers,
                     &constant_importers, &shape_view_importers, &scatter_where_sub_importers,
                     &addmm_view_importers, &view_copy_importers, &normalisation_importers,
                     &reduction_importers, &gather_scatter_importers, &pooling_importers,
                     &resampling_importers}) {
    for (AtenImporter& importer : group()) table.importers.push_back(std::move(importer));
  }
  for (std::string_view name : aten_op_names()) {
    table.entry_of.emplace(name, table.entries.size());
    table.entries.emplace_back(name, nullptr);
  }
  for (const AtenImporter& importer : table.importers) {
    auto found = table.entry_of.find(importer.op_name);
    if (found == table.entry_of.end()) {
      base::panic("an aten importer serves the unsupported name " + std::string(importer.op_name));
    }
    auto& entry = table.entries[found->second];
    if (entry.second != nullptr) {
      base::panic("two aten importers serve " + std::string(importer.op_name));
    }
    entry.second = &importer;
  }
  return table;
}

const DispatchTable& dispatch_table() {
  static const DispatchTable table = build_dispatch_table();
  return table;
}

std::vector<std::string_view> names_where(bool served) {
  std::vector<std::string_view> names;
  for (const auto& [name, importer] : dispatch_table().entries) {
    if ((importer != nullptr) == served) names.push_back(name);
  }
  return names;
}

}  // namespace

base::Result<ImportedOp> import_aten(const fx::Node& node, std::string_view name,
                                     TensorTable& table) {
  const auto* target = std::get_if<fx::TargetTorchOp>(&node.target.value);
  if (target == nullptr) base::panic(std::string(importer_messages::kNotTorchOp));
  const DispatchTable& dispatch = dispatch_table();
  auto found = dispatch.entry_of.find(target->name);
  const AtenImporter* importer =
      found == dispatch.entry_of.end() ? nullptr : dispatch.entries[found->second].second;
  if (importer == nullptr) {
    return base::make_error(std::string(importer_messages::kNotImportable) +
                            node_with_operator(node));
  }
  if (const auto* row = std::get_if<PlainRow>(&importer->how)) {
    return import_row(*row, node, name, table);
  }
  return std::get<AtenImporterFn>(importer->how)(node, name, table);
}

std::vector<std::string_view> served_aten_names() { return names_where(true); }
std::vector<std::string_view> unserved_aten_names() { return names_where(false); }

}  // namespace npu::torch_import
