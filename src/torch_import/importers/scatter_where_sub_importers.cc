// The importers of the slice and select scatters, the selection by a condition and the two
// subtractions. Every tensor operand is required; a number in a tensor position becomes a
// scalar constant operand.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

namespace {

namespace op = aten::op;

const Operand kScatterSelf{0, "self"};
const Operand kScatterSrc{1, "src"};
const aten::Scalar kUnitAlpha = aten::Scalar::of_int(1);

}  // namespace

std::vector<AtenImporter> scatter_where_sub_importers() {
  return {
      plain_row<op::SliceScatter>("aten::slice_scatter", 1, {kScatterSelf, kScatterSrc},
                                  {attr(2, "dim").or_default(std::int64_t{0}),
                                   attr(3, "start").optional(), attr(4, "end").optional(),
                                   attr(5, "step").or_default(std::int64_t{1})}),
      plain_row<op::SelectScatter>("aten::select_scatter", 1, {kScatterSelf, kScatterSrc},
                                   {attr(2, "dim"), attr(3, "index")}),
      plain_row<op::WhereSelf>("aten::where.self", 1,
                               {{0, "condition"}, {1, "self"}, {2, "other"}}),
      plain_row<op::SubTensor>("aten::sub.Tensor", 1, {kScatterSelf, {1, "other"}},
                               {keyword_only("alpha").or_default(kUnitAlpha)}),
      // A None subtrahend counts as missing and stops the call, like an absent one.
      plain_row<op::SubScalar>("aten::sub.Scalar", 1, {kScatterSelf},
                               {attr(1, "other"), attr(2, "alpha").or_default(kUnitAlpha)}),
  };
}

}  // namespace npu::torch_import
