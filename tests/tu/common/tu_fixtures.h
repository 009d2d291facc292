#pragma once
// Configurations and element types shared by the tensor-unit vocabulary tests.

#include "config/global_config.h"
#include "ir_common/types/element_type.h"

namespace npu::tu::tu_fixtures {

// Two clusters of four slices; MAC rows of 32 elements, a 64-element shift
// register.
inline config::Config tu_test_config() {
  config::Config config;
  config.num_clusters = 2;
  config.num_slices = 4;
  config.mac_width = 32;
  config.mac_height = 8;
  config.shift_register_width = 64;
  config.accumulator_size = 1024;
  config.int_acc_width = 20;
  config.fp_acc_width = 32;
  return config;
}

inline ir_common::ElementType tu_type(ir_common::ElementKind kind) {
  return ir_common::ElementType(kind);
}

}  // namespace npu::tu::tu_fixtures
