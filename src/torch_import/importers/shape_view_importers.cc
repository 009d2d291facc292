// The importers of the eleven operators that rearrange, select or split one tensor. Attribute
// values are kept as given (negative or out-of-range axes included): the graph check judges them.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

namespace {

namespace op = aten::op;
using Ints = std::vector<std::int64_t>;

const Operand kShapeSelf{0, "self"};

// A splitting row: as many outputs as the node has registered.
PlainRow with_all_outputs(PlainRow row) {
  row.all_outputs = true;
  return row;
}

}  // namespace

std::vector<AtenImporter> shape_view_importers() {
  return {
      plain_row<op::Permute>("aten::permute", 1, {kShapeSelf}, {attr(1, "dims")}),
      plain_row<op::PixelShuffle>("aten::pixel_shuffle", 1, {kShapeSelf},
                                  {attr(1, "upscale_factor")}),
      plain_row<op::Repeat>("aten::repeat", 1, {kShapeSelf}, {attr(1, "repeats")}),
      plain_row<op::SelectInt>("aten::select.int", 1, {kShapeSelf},
                               {attr(1, "dim"), attr(2, "index")}),
      // An open bound is an absent argument; an explicit None is refused by the integer reader.
      plain_row<op::SliceTensor>("aten::slice.Tensor", 1, {kShapeSelf},
                                 {attr(1, "dim").or_default(std::int64_t{0}),
                                  attr(2, "start").optional(), attr(3, "end").optional(),
                                  attr(4, "step").or_default(std::int64_t{1})}),
      with_all_outputs(plain_row<op::SplitWithSizes>(
          "aten::split_with_sizes", 1, {kShapeSelf},
          {attr(1, "split_sizes"), attr(2, "dim").or_default(std::int64_t{0})})),
      plain_row<op::SqueezeDim>("aten::squeeze.dim", 1, {kShapeSelf}, {attr(1, "dim")}),
      plain_row<op::SqueezeDims>("aten::squeeze.dims", 1, {kShapeSelf}, {attr(1, "dim")}),
      plain_row<op::Flip>("aten::flip", 1, {kShapeSelf}, {attr(1, "dims")}),
      // Without dims (or with none listed) the roll runs over the flattened tensor, as in
      // PyTorch.
      plain_row<op::Roll>("aten::roll", 1, {kShapeSelf},
                          {attr(1, "shifts"), attr(2, "dims").or_default(Ints{})}),
      plain_row<op::Unsqueeze>("aten::unsqueeze", 1, {kShapeSelf}, {attr(1, "dim")}),
  };
}

}  // namespace npu::torch_import
