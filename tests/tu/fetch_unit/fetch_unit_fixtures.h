#pragma once
// Records shared by the fetch unit and register-file load tests: the fetch
// network configuration widened by register files, a multi-shape fetch
// sequencer, a register-file write that passes every check and a load around
// it.

#include <cstdint>
#include <string>

#include "base/json_writer.h"
#include "config/global_config.h"
#include "tests/support/json_tree.h"
#include "tests/tu/fetch/fetch_fixtures.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tu/fetch_unit/fetch_unit.h"
#include "tu/fetch_unit/load_register_file.h"

namespace npu::tu::fu_fixtures {

// One cluster of eight slices, 32-byte SRAM words, 64-byte flits, a 4096-byte
// tensor register file with 32-byte MAC rows, a vector register file of
// 4 x 1024 bytes processed 4 x 16 bytes at a time.
inline config::Config fu_config() {
  config::Config config = fn_fixtures::fn_test_config();
  config.mac_width = 32;
  config.register_file_size = 4096;
  config.ve_max_access_width = 16;
  config.ve_register_file_size = 1024;
  return config;
}

inline ir_common::ElementType fu_float32() {
  return ir_common::ElementType(ir_common::ElementKind::Float32);
}

// Fetches the fetch network's input shape as Float32 elements.
inline MultiShapeFetchSequencer fu_multi() {
  MultiShapeFetchSequencer multi;
  multi.input_shape = fn_fixtures::fn_input_shape();
  multi.output_shape = fn_fixtures::fn_input_shape(16);
  multi.projection = {{fetch_fixtures::fx_axis("C", 2, 8), fetch_fixtures::fx_axis("X", 8, 1)}, 4};
  multi.fetch_mode_with_element_type = {fu_float32(), fu_float32(), fu_float32(),
                                        ZeroPointInfo{zero_point_info::None{}},
                                        FetchMode{fetch_mode::TensorLoop{}}};
  return multi;
}

// A dense TRF write of the network's 16-element slices: 64-byte flits, rf_size
// one flit, every flit valid.
inline WriteToRegisterFile fu_write() {
  WriteToRegisterFile write;
  write.register_file_type = RegisterFileType::TensorRegisterFile;
  write.source_shape = fn_fixtures::fn_input_shape();
  write.source_shape.tail_alignment = 16;
  write.element_type = fu_float32();
  write.rf_size = 64;
  write.write_flits_per_period = 1;
  write.write_valid_flits_per_period = 1;
  write.flit_size = 64;
  return write;
}

inline LoadRegisterFile fu_load(BroadcastKind kind = {broadcast_kind::Direct{}}) {
  LoadRegisterFile load;
  load.fetch_sequencer.sequencer = fetch_fixtures::fx_sequencer();
  load.fetch_network = fn_fixtures::fn_network(std::move(kind));
  load.write_to_rf = fu_write();
  return load;
}

}  // namespace npu::tu::fu_fixtures
