// The operators of one tensor operand and one result that read nothing else, and the copy
// whose element type is the traced output's own.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> single_operand_importers() {
  namespace op = aten::op;
  const Operand self{0, "self"};
  return {
      plain_row<op::LiftFreshCopy>("aten::lift_fresh_copy", 1, {self}),
      // The options come from the output metadata alone: a `dtype` or `device` keyword is
      // never read, so the copy converts to what the traced output actually is.
      plain_row<op::ToCopy>("aten::_to_copy", 1, {self},
                            {from_meta(), keyword_only("non_blocking").or_default(false)}),
      plain_row<op::Nonzero>("aten::nonzero", 1, {self}),
      plain_row<op::Sign>("aten::sign", 1, {self}),
      // The whole-tensor reductions: a `dim` keyword is not read.
      plain_row<op::Min>("aten::min", 1, {self}),
      plain_row<op::Max>("aten::max", 1, {self}),
      plain_row<op::Any>("aten::any", 1, {self}),
  };
}

}  // namespace npu::torch_import
