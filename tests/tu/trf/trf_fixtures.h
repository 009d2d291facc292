#pragma once
// Records shared by the tensor register-file tests: sequencers over the fetch
// tests' small source and loads built on the register-file load fixtures.

#include <cstdint>
#include <vector>

#include "config/global_config.h"
#include "ir_common/types/element_type.h"
#include "tests/tu/fetch/fetch_fixtures.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"
#include "tu/trf/load_trf.h"
#include "tu/trf/trf_sequencer.h"

namespace npu::tu::trf_fixtures {

// Two clusters of four slices (the sequencer source's), MAC rows of 32.
inline config::Config trf_seq_config() {
  config::Config config = fetch_fixtures::fx_derivation_config();
  config.mac_width = 32;
  return config;
}

inline ir_common::TagSize trf_row(const char *label, std::uint64_t size) {
  return {ir_common::AxisTag::labelled(label), size};
}

// Reads `kind` elements over the projection `axes` with base `base`.
inline TensorRegisterFileSequencer
trf_seq(ir_common::ElementKind kind, std::vector<ir_common::TagSizeStride> axes,
        bool int4_to_int8 = false, std::vector<ir_common::TagSize> rows = {},
        std::int64_t base = 0) {
  TensorRegisterFileSequencer seq;
  seq.sequencer = fetch_fixtures::fx_sequencer();
  seq.sequencer.element_type = ir_common::ElementType(kind);
  seq.sequencer.projection = {std::move(axes), base};
  seq.mac_rows_axes = std::move(rows);
  seq.int4_to_int8 = int4_to_int8;
  return seq;
}

// The register-file load fixture's configuration: 64-byte flits of two
// 32-byte words, a 4096-byte register file, MAC rows of 32.
inline config::Config trf_load_config() { return fu_fixtures::fu_config(); }

// A Direct load of two flits per slice (a network packet of 16 Float32
// elements, rf_size 128, dense write) spread over `rows`.
inline LoadTensorRegisterFile
trf_load(std::vector<ir_common::TagSize> rows = {},
         std::uint64_t interleaving_flit_count = 0,
         ExecutionContext context = ExecutionContext::main(false)) {
  LoadTensorRegisterFile load;
  load.load_register_file = fu_fixtures::fu_load();
  load.load_register_file.fetch_network =
      fn_fixtures::fn_network({broadcast_kind::Direct{}}, 16);
  load.load_register_file.write_to_rf.rf_size = 128;
  load.load_register_file.write_to_rf.interleaving_flit_count =
      interleaving_flit_count;
  load.mac_rows_axes = std::move(rows);
  load.output_shape = fn_fixtures::fn_input_shape();
  load.execution_context = std::move(context);
  return load;
}

} // namespace npu::tu::trf_fixtures
