// The first fourteen aten importers: rows, and code for the range whose bounds may stay
// symbolic.

#include "aten/value_types.h"
#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"
#include "torch_import/importers/symbolic_sizes.h"

namespace npu::torch_import {

namespace {

namespace op = aten::op;
using Ints = std::vector<std::int64_t>;

const Operand kSelf{0, "self"};
const Operand kOther{1, "other"};
const aten::Scalar kOne = aten::Scalar::of_int(1);

// A bound of the range as an expression, absent when the node gives none.
base::Result<std::optional<ir_common::SymExpr>> range_bound(const fx::Node& node, std::size_t position,
                                                            std::string_view keyword) {
  return frame_detail::pick<ir_common::SymExpr>(node, attr(position, keyword));
}

// A bound the range needs; a missing one refuses the node.
base::Result<ir_common::SymExpr> required_bound(const fx::Node& node, std::size_t position,
                                                std::string_view keyword) {
  auto bound = NPU_TRY(range_bound(node, position, keyword));
  if (!bound.has_value()) return missing_attribute(node, attr(position, keyword));
  return std::move(*bound);
}

// Options first, then the bounds as expressions; the concrete range when they all reduce to
// constants, else the symbolic one.
base::Result<ImportedOp> import_arange_start_step(const fx::Node& node, std::string_view name,
                                                  TensorTable& table) {
  ImportedOp imported;
  imported.outputs = NPU_TRY(collect_outputs(table, name, 1));
  op::SymArangeStartStep range;
  range.options = NPU_TRY(options_from_tensor_meta(node));
  range.start = NPU_TRY(required_bound(node, 0, "start"));
  range.end = NPU_TRY(required_bound(node, 1, "end"));
  auto step = NPU_TRY(range_bound(node, 2, "step"));
  range.step = step.has_value() ? std::move(*step) : ir_common::SymExpr::constant(1);
  imported.op = concrete_when_constant(aten::Aten(std::move(range)));
  return imported;
}

}  // namespace

std::vector<AtenImporter> first_importers() {
  const Attr keepdim = attr(2, "keepdim").or_default(false);
  return {
      plain_row<op::NativeDropout>("aten::native_dropout", 2, {{0, "input"}},
                                    {attr(1, "p"), attr(2, "train").optional()}),
      plain_row<op::Abs>("aten::abs", 1, {kSelf}),
      plain_row<op::Acos>("aten::acos", 1, {kSelf}),
      // A pool without a stride steps by its kernel, as PyTorch does.
      plain_row<op::AvgPool1d>("aten::avg_pool1d", 1, {kSelf},
                                {attr(1, "kernel_size"), attr(2, "stride").or_attr(0),
                                 attr(3, "padding").or_default(Ints{0}),
                                 attr(4, "ceil_mode").or_default(false),
                                 attr(5, "count_include_pad").or_default(true)}),
      plain_row<op::AdaptiveAvgPool1d>("aten::adaptive_avg_pool1d", 1, {kSelf},
                                        {attr(1, "output_size")}),
      plain_row<op::AddTensor>("aten::add.Tensor", 1, {kSelf, kOther},
                                {keyword_only("alpha").or_default(kOne)}),
      // In place or not, the addition reads alpha alike; the in-place rewriting of the
      // cluster makes the pure addition of it.
      plain_row<op::Add_Tensor>("aten::add_.Tensor", 1, {kSelf, kOther},
                                {keyword_only("alpha").or_default(kOne)}),
      plain_row<op::AddScalar>("aten::add.Scalar", 1, {kSelf},
                                {attr(1, "other"), attr(2, "alpha").or_default(kOne)}),
      plain_row<op::AnyDim>("aten::any.dim", 1, {kSelf}, {attr(1, "dim"), keepdim}),
      plain_row<op::Arange>("aten::arange", 1, {}, {attr(0, "end"), from_meta()}),
      plain_row<op::ArangeStart>("aten::arange.start", 1, {},
                                  {attr(0, "start"), attr(1, "end"), from_meta()}),
      {"aten::arange.start_step", &import_arange_start_step},
      plain_row<op::Argmax>("aten::argmax", 1, {kSelf}, {attr(1, "dim").optional(), keepdim}),
      plain_row<op::Argmin>("aten::argmin", 1, {kSelf}, {attr(1, "dim").optional(), keepdim}),
  };
}

}  // namespace npu::torch_import
