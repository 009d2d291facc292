// The thirteen elementwise functions of one tensor: one operand, one output and, but for
// gelu's approximation, no attribute.

#include <string>

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> unary_importers() {
  namespace op = aten::op;
  const Operand self{0, "self"};
  return {
      plain_row<op::Reciprocal>("aten::reciprocal", 1, {self}),
      plain_row<op::Neg>("aten::neg", 1, {self}),
      plain_row<op::Round>("aten::round", 1, {self}),
      plain_row<op::Relu>("aten::relu", 1, {self}),
      // Only ever a keyword; a model writes it as a Python str, which the text conversion takes.
      plain_row<op::Gelu>("aten::gelu", 1, {self},
                          {keyword_only("approximate").or_default(std::string("none"))}),
      plain_row<op::Rsqrt>("aten::rsqrt", 1, {self}),
      plain_row<op::Sigmoid>("aten::sigmoid", 1, {self}),
      plain_row<op::Sin>("aten::sin", 1, {self}),
      plain_row<op::Sinh>("aten::sinh", 1, {self}),
      plain_row<op::Sqrt>("aten::sqrt", 1, {self}),
      plain_row<op::Tan>("aten::tan", 1, {self}),
      plain_row<op::Tanh>("aten::tanh", 1, {self}),
      // A memory_format keyword is neither read nor checked.
      plain_row<op::Clone>("aten::clone", 1, {self}),
  };
}

}  // namespace npu::torch_import
