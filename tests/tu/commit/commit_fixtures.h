#pragma once
// A small configuration and hand-made records shared by the commit-path tests: eight slices in
// one cluster, 8-byte SRAM words, a fetch network of 64 bytes and the corvane-s commit sizes.

#include <cstdint>
#include <string>
#include <vector>

#include "config/global_config.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "tu/commit/commit_unit.h"

namespace npu::tu::cu_fixtures {

inline config::Config cu_config(std::uint32_t sram_access_width = 8) {
  config::Config config;
  config.num_clusters = 1;
  config.num_slices = 8;
  config.architecture_id = 3;
  config.sram_access_width = sram_access_width;
  config.fetch_network_width = 64;
  config.ve_max_access_width = 8;
  config.te_io_width = 32;
  return config;
}

inline ir_common::MultiShapeAxis cu_axis(const char* label, std::uint64_t stride,
                                         std::uint64_t size) {
  return ir_common::MultiShapeAxis::plain({ir_common::axis_kind::Orig{}},
                                          ir_common::AxisTag::label_stride(label, stride), 0, size,
                                          {});
}

inline ir_common::MultiShape cu_in_slice(ir_common::AxisList axes, std::uint64_t tail = 8) {
  ir_common::MultiShape shape;
  shape.shape.insert({ir_common::AxisClass::InSlice, std::move(axes)});
  shape.tail_alignment = tail;
  return shape;
}

// A Float32 unit of one channel writing C of `size` contiguously.
inline CommitUnit cu_unit(std::uint64_t size = 64) {
  CommitUnit unit;
  unit.input_shape = cu_in_slice({cu_axis("C", 1, 64)});
  unit.input_element_type = ir_common::ElementType(ir_common::ElementKind::Float32);
  unit.sliced_shape = cu_in_slice({cu_axis("C", 1, size)});
  unit.output_shape = unit.sliced_shape;
  unit.commit_in_size = 32;
  unit.output_tail_shape_alignment = 8;
  unit.execution_context = ExecutionContext::main(false);
  return unit;
}

}  // namespace npu::tu::cu_fixtures
