// The three batch normalisations and the pairwise distance. A batch normalisation's weight and
// bias are optional tensors held in its attributes, read after the required operands (input,
// then the running statistics) and before the flags, weight before bias.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> normalisation_importers() {
  namespace op = aten::op;
  const Operand input{0, "input"};
  const Operand running_mean{3, "running_mean"};
  const Operand running_var{4, "running_var"};
  const Attr weight = attr(1, "weight");
  const Attr bias = attr(2, "bias");
  return {
      // Three results: the normalised tensor and the two saved statistics.
      plain_row<op::NativeBatchNormLegit>(
          "aten::_native_batch_norm_legit", 3, {input, running_mean, running_var},
          {weight, bias, attr(5, "training"), attr(6, "momentum"), attr(7, "eps")}),
      plain_row<op::NativeBatchNormLegitNoTraining>(
          "aten::_native_batch_norm_legit_no_training", 3, {input, running_mean, running_var},
          {weight, bias, attr(5, "momentum"), attr(6, "eps")}),
      plain_row<op::NativeBatchNormLegitNoStats>(
          "aten::_native_batch_norm_legit.no_stats", 3, {input},
          {weight, bias, attr(3, "training"), attr(4, "momentum"), attr(5, "eps")}),
      plain_row<op::CdistForward>("aten::_cdist_forward", 1, {{0, "x1"}, {1, "x2"}},
                                  {attr(2, "p"), attr(3, "compute_mode").optional()}),
  };
}

}  // namespace npu::torch_import
