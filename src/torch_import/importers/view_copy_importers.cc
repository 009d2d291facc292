// The importers of the copying forms of the views. The splitting ones take as many outputs as
// the node has registered; expand_copy and view_copy read their sizes as expressions and keep
// the concrete variant when every size reduces to a constant.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"
#include "torch_import/importers/symbolic_sizes.h"

namespace npu::torch_import {

namespace {

namespace op = aten::op;
using SymSizes = std::vector<ir_common::SymExpr>;

const Operand kCopySelf{0, "self"};
const Attr kAxisOrFirst = attr(2, "dim").or_default(std::int64_t{0});

PlainRow splitting(PlainRow row) {
  row.all_outputs = true;
  return row;
}

const PlainRow& sym_view_copy_row() {
  static const PlainRow row =
      plain_row<op::SymViewCopy>("aten::view_copy", 1, {kCopySelf}, {attr(1, "size")});
  return row;
}

base::Result<ImportedOp> import_view_copy(const fx::Node& node, std::string_view name,
                                          TensorTable& table) {
  ImportedOp imported = NPU_TRY(import_row(sym_view_copy_row(), node, name, table));
  imported.op = concrete_when_constant(std::move(imported.op));
  return imported;
}

// `implicit` is read before `size`, against the field order, so that a malformed flag is the
// fault reported first; a third positional argument is never read.
base::Result<ImportedOp> import_expand_copy(const fx::Node& node, std::string_view name,
                                            TensorTable& table) {
  ImportedOp imported;
  imported.outputs = NPU_TRY(collect_outputs(table, name, 1));
  imported.inputs.push_back(NPU_TRY(required_operand(node, table, 0, "self")));
  auto implicit = NPU_TRY(frame_detail::pick<bool>(node, keyword_only("implicit")));
  const Attr size_attr = attr(1, "size");
  auto size = NPU_TRY(frame_detail::pick<SymSizes>(node, size_attr));
  if (!size.has_value()) return missing_attribute(node, size_attr);
  imported.op = concrete_when_constant(
      aten::Aten(op::SymExpandCopy{std::move(*size), implicit.value_or(false)}));
  return imported;
}

}  // namespace

std::vector<AtenImporter> view_copy_importers() {
  return {
      {"aten::expand_copy", &import_expand_copy},
      plain_row<op::PermuteCopy>("aten::permute_copy", 1, {kCopySelf}, {attr(1, "dims")}),
      plain_row<op::SelectCopyInt>("aten::select_copy.int", 1, {kCopySelf},
                                   {attr(1, "dim"), attr(2, "index")}),
      plain_row<op::DetachCopy>("aten::detach_copy", 1, {kCopySelf}),
      plain_row<op::SliceCopyTensor>("aten::slice_copy.Tensor", 1, {kCopySelf},
                                     {attr(1, "dim").or_default(std::int64_t{0}),
                                      attr(2, "start").optional(), attr(3, "end").optional(),
                                      attr(4, "step").or_default(std::int64_t{1})}),
      splitting(plain_row<op::SplitCopyTensor>("aten::split_copy.Tensor", 1, {kCopySelf},
                                               {attr(1, "split_size"), kAxisOrFirst})),
      splitting(plain_row<op::SplitWithSizesCopy>("aten::split_with_sizes_copy", 1, {kCopySelf},
                                                  {attr(1, "split_sizes"), kAxisOrFirst})),
      plain_row<op::SqueezeCopyDim>("aten::squeeze_copy.dim", 1, {kCopySelf}, {attr(1, "dim")}),
      plain_row<op::TCopy>("aten::t_copy", 1, {kCopySelf}),
      plain_row<op::TransposeCopyInt>("aten::transpose_copy.int", 1, {kCopySelf},
                                      {attr(1, "dim0"), attr(2, "dim1")}),
      plain_row<op::UnsqueezeCopy>("aten::unsqueeze_copy", 1, {kCopySelf}, {attr(1, "dim")}),
      splitting(plain_row<op::UnbindCopyInt>("aten::unbind_copy.int", 1, {kCopySelf},
                                             {attr(1, "dim").or_default(std::int64_t{0})})),
      {"aten::view_copy", &import_view_copy},
  };
}

}  // namespace npu::torch_import
