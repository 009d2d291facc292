// The output shape of a fetch network under construction: the broadcasted
// shape with its packet padded to whole flits and unpacked again.
#include <string>
#include <utility>

#include "base/panic.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {

base::Status FetchNetwork::fill_output_shape() {
  using ir_common::AxisClass;
  ir_common::MultiShape shape = broadcasted_shape;
  const ir_common::AxisAt packet =
      NPU_TRY(ir_common::find_axis(shape, AxisClass::InSlice, kPacketAxisLabel));
  const std::uint64_t flit = NPU_TRY(flit_length());
  // No channel, or a fetch network narrower than one element, makes no flit.
  if (flit == 0) return base::make_error(std::string(base::panic_text::kDivideByZero));
  ir_common::MultiShapeAxis &packet_axis = ir_common::axis_at(shape, packet);
  ir_common::align(packet_axis, flit);
  const std::uint64_t aligned_packet = packet_axis.valid_size();
  NPU_TRY(ir_common::remove_alias(shape, AxisClass::InSlice, kPacketAxisLabel));
  shape.tail_alignment = flit;
  output_shape = std::move(shape);
  flit_aligned_packet_volume = aligned_packet;
  return {};
}

}  // namespace npu::tu
