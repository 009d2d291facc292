// The operators that make a tensor from nothing: no operand, one size-like attribute, and the
// options of the node's own output metadata (its dtype, layout, device, pin_memory and
// generator keywords are never read).

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> constant_importers() {
  namespace op = aten::op;
  return {
      // A Scalar read as required: an explicit None, positional or keyword, stops the call.
      plain_row<op::ScalarTensor>("aten::scalar_tensor", 1, {}, {attr(0, "s"), from_meta()}),
      plain_row<op::Rand>("aten::rand", 1, {}, {attr(0, "size"), from_meta()}),
      plain_row<op::Randn>("aten::randn", 1, {}, {attr(0, "size"), from_meta()}),
      plain_row<op::Randperm>("aten::randperm", 1, {}, {attr(0, "n"), from_meta()}),
  };
}

}  // namespace npu::torch_import
