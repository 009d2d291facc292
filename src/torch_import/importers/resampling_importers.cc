// Reflection and replication padding, the list forms of bilinear and nearest upsampling, and
// col2im. Lists are stored as given; an upsampling's size and scale lists may be left out, but
// an explicit None for either is refused by the list conversion.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

std::vector<AtenImporter> resampling_importers() {
  namespace op = aten::op;
  const Operand self{0, "self"};
  const Operand input{0, "input"};
  const Attr padding = attr(1, "padding");
  const Attr output_size = attr(1, "output_size").optional();
  return {
      plain_row<op::ReflectionPad1d>("aten::reflection_pad1d", 1, {self}, {padding}),
      plain_row<op::ReflectionPad2d>("aten::reflection_pad2d", 1, {self}, {padding}),
      plain_row<op::ReflectionPad3d>("aten::reflection_pad3d", 1, {self}, {padding}),
      plain_row<op::ReplicationPad2d>("aten::replication_pad2d", 1, {self}, {padding}),
      plain_row<op::ReplicationPad3d>("aten::replication_pad3d", 1, {self}, {padding}),
      plain_row<op::UpsampleBilinear2dVec>(
          "aten::upsample_bilinear2d.vec", 1, {input},
          {output_size, attr(2, "align_corners"), attr(3, "scale_factors").optional()}),
      plain_row<op::UpsampleNearest2dVec>("aten::upsample_nearest2d.vec", 1, {input},
                                          {output_size, attr(2, "scale_factors").optional()}),
      plain_row<op::Col2im>("aten::col2im", 1, {self},
                            {attr(1, "output_size"), attr(2, "kernel_size"), attr(3, "dilation"),
                             attr(4, "padding"), attr(5, "stride")}),
  };
}

}  // namespace npu::torch_import
