#pragma once
// Small contractions for the tests: axes written as (label, stride, size, flags) and a
// configuration with two slices and a 16-wide floating-point accumulator.

#include <cstdint>
#include <string_view>

#include "config/global_config.h"
#include "ir/ops/tactic/tu_contraction.h"

namespace npu::ir::contraction_testing {

// Flags: 'i' input tile, 'f' filter tile, 'c' contraction, 'o' output tile.
inline TuContractionAxis ax(const char* label, std::uint64_t stride, std::uint64_t size,
                            std::string_view flags = "") {
  auto has = [&](char flag) { return flags.find(flag) != std::string_view::npos; };
  return {ir_common::AxisTag::label_stride(label, stride),
          size,
          has('i'),
          has('f'),
          has('c'),
          has('o')};
}

inline config::Config contraction_config() {
  config::Config config;
  config.num_slices = 2;
  config.num_clusters = 1;
  config.mac_width = 32;
  config.mac_height = 8;
  config.accumulator_size = 16;
  config.fp_acc_width = 16;
  config.int_acc_width = 32;
  return config;
}

// A contraction that passes the check under contraction_config(): the filter is repeated over
// the two slices of N, and C is accumulated.
inline TuContraction valid_contraction() {
  TuContraction c;
  c.dpe_element_type = ir_common::ElementType(ir_common::ElementKind::Bfloat16);
  c.trf_element_type = ir_common::ElementType(ir_common::ElementKind::Bfloat16);
  c.slice.axes = {ax("N", 1, 2, "f")};
  c.acc.axes = {ax("C", 1, 4, "c")};
  return c;
}

}  // namespace npu::ir::contraction_testing
