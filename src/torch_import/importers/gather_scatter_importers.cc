// The scatters, gather and index_select: `self` at position 0, `dim` at 1, the index tensor at
// 2 and a scatter's source at 3. The operands are the tensors in that order; `dim` is stored as
// given, sign included.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> gather_scatter_importers() {
  namespace op = aten::op;
  const Operand self{0, "self"};
  const Operand index{2, "index"};
  const Operand src{3, "src"};
  const Attr dim = attr(1, "dim");
  return {
      plain_row<op::ScatterSrc>("aten::scatter.src", 1, {self, index, src}, {dim}),
      // A None value counts as missing and stops the call.
      plain_row<op::ScatterValue>("aten::scatter.value", 1, {self, index},
                                  {dim, attr(3, "value")}),
      plain_row<op::ScatterAdd>("aten::scatter_add", 1, {self, index, src}, {dim}),
      // The reduction's name is kept as written, a Python str included.
      plain_row<op::ScatterReduceTwo>("aten::scatter_reduce.two", 1, {self, index, src},
                                      {dim, attr(4, "reduce"),
                                       keyword_only("include_self").or_default(true)}),
      plain_row<op::IndexSelect>("aten::index_select", 1, {self, index}, {dim}),
      plain_row<op::Gather>("aten::gather", 1, {self, index},
                            {dim, keyword_only("sparse_grad").or_default(false)}),
  };
}

}  // namespace npu::torch_import
