// The operators that reduce, normalise or order one tensor along dimensions: softmax, the sums,
// products and variances, sort and top-k. Their flags take the defaults of the aten schemas; a
// missing `dim` list means every dimension and stays empty.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> reduction_importers() {
  namespace op = aten::op;
  const Operand self{0, "self"};
  const Attr all_dims = attr(1, "dim").optional();
  const Attr dtype = keyword_only("dtype").optional();
  const Attr keepdim = attr(2, "keepdim").or_default(false);
  // The correction forms read their correction and keepdim by keyword alone; an explicit None
  // correction stays empty like a missing one.
  const std::vector<Attr> correction_attrs = {all_dims, keyword_only("correction").optional(),
                                              keyword_only("keepdim").or_default(false)};
  const std::int64_t last_dim = -1;
  return {
      plain_row<op::Softmax>("aten::_softmax", 1, {self}, {attr(1, "dim"), attr(2, "half_to_float")}),
      plain_row<op::SumDimIntList>("aten::sum.dim_IntList", 1, {self}, {all_dims, keepdim, dtype}),
      // A positional dtype is never read.
      plain_row<op::Prod>("aten::prod", 1, {self}, {dtype}),
      plain_row<op::ProdDimInt>("aten::prod.dim_int", 1, {self}, {attr(1, "dim"), keepdim, dtype}),
      plain_row<op::VarDim>("aten::var.dim", 1, {self},
                            {all_dims, attr(2, "unbiased").or_default(true),
                             attr(3, "keepdim").or_default(false)}),
      plain_row<op::VarCorrection>("aten::var.correction", 1, {self}, correction_attrs),
      // The variance, then the mean.
      plain_row<op::VarMeanCorrection>("aten::var_mean.correction", 2, {self}, correction_attrs),
      // Values, then indices.
      plain_row<op::Sort>("aten::sort", 2, {self},
                          {attr(1, "dim").or_default(last_dim),
                           attr(2, "descending").or_default(false)}),
      plain_row<op::Topk>("aten::topk", 2, {self},
                          {attr(1, "k"), attr(2, "dim").or_default(last_dim),
                           attr(3, "largest").or_default(true), attr(4, "sorted").or_default(true)}),
  };
}

}  // namespace npu::torch_import
