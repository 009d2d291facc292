// The importers of the scaled matrix product added to a tensor, whose coefficients are read by
// keyword only, and of the view, whose sizes may be symbolic.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"
#include "torch_import/importers/symbolic_sizes.h"

namespace npu::torch_import {

namespace {

namespace op = aten::op;

const aten::Scalar kUnitCoefficient = aten::Scalar::of_int(1);

const PlainRow& sym_view_row() {
  static const PlainRow row =
      plain_row<op::SymView>("aten::view", 1, {{0, "self"}}, {attr(1, "size")});
  return row;
}

// The sizes are read as expressions; a plain View when they all reduce to constants.
base::Result<ImportedOp> import_view(const fx::Node& node, std::string_view name,
                                     TensorTable& table) {
  ImportedOp imported = NPU_TRY(import_row(sym_view_row(), node, name, table));
  imported.op = concrete_when_constant(std::move(imported.op));
  return imported;
}

}  // namespace

std::vector<AtenImporter> addmm_view_importers() {
  return {
      // Positional arguments past mat2 are never read: the coefficients are keyword-only.
      plain_row<op::Addmm>("aten::addmm", 1, {{0, "self"}, {1, "mat1"}, {2, "mat2"}},
                           {keyword_only("beta").or_default(kUnitCoefficient),
                            keyword_only("alpha").or_default(kUnitCoefficient)}),
      {"aten::view", &import_view},
  };
}

}  // namespace npu::torch_import
