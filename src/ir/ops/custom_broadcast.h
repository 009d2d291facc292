#pragma once
// The broadcast topology of a custom-broadcast operator: the fetch-network broadcast that lays
// the operator's input buffer out as its output buffer, parts of the data repeated across
// partitions. The fetch network produces only some layouts, so an operator asking for another
// is refused when it is verified rather than on the device.
//
// The shapes come from stored graphs: every failure, including those of the projection and the
// fetch-network build, is an error report.

#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "tu/fetch_network/broadcast_kind.h"

namespace npu::ir {

struct CustomBroadcast {
  // Succeeds when the input's partitioning sizes are powers of two (1 included), a topology
  // exists, and the fetch network of the input builds for it.
  static base::Status check_topology(const ir_common::BufferShape& input,
                                     const ir_common::BufferShape& output);
  // The CustomBroadcast kind whose fetch network turns `input` into `output`: the output's
  // partitioning axes as the target, and the output's in-slice axes that come from the input's
  // partitioning, outermost first, copied into every slice.
  static base::Result<tu::BroadcastKind> find_topology(const ir_common::BufferShape& input,
                                                       const ir_common::BufferShape& output);
};

}  // namespace npu::ir
