#pragma once
// The load of the tensor register file: a register-file load whose data is
// spread over the dot-product engine's MAC rows, the shape the data takes in
// the register file and the context that runs it; its alignment to MAC rows
// and fetch-network flits, its capacity against the half of the register file
// a command uses, and the fetch network's quantities the store-to-TRF command
// asks for. Records come from compiler replies: what cannot be derived from
// one is an error report.

#include <cstdint>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "isa/params.h"
#include "tu/common/context.h"
#include "tu/fetch_unit/load_register_file.h"

namespace npu::tu {

struct LoadTensorRegisterFile {
  LoadRegisterFile load_register_file;
  // Axes spread over the MAC rows, outermost first.
  std::vector<ir_common::TagSize> mac_rows_axes;
  // The loaded data in the register file; kept, printed and written back.
  ir_common::MultiShape output_shape;
  ExecutionContext execution_context = ExecutionContext::main(false);

  // The product of the MAC-row axes' sizes, 1 for none.
  std::uint64_t mac_rows() const;
  // The fetch-network flits each MAC row receives: written bytes / mac_rows /
  // fetch_network_width; fails for 0 rows or an inexact division.
  base::Result<std::uint64_t> flits_per_mac_row() const;
  // rf_size aligned to mac_rows fetch-network transfers, the interleaving
  // groups fitting the flits of each channel, then the inner load's check;
  // the first failure is the result.
  base::Status check() const;
  // Written bytes + mac_rows x rf_offset within the register file, or its
  // half for a half trf_mode.
  base::Status check_capacity(isa::HalfKind trf_mode) const;
  // The fetch network's.
  base::Result<std::uint64_t> words_per_packet() const;
  base::Result<std::uint64_t> flits_per_packet() const;
  base::Result<std::uint64_t> dim0_chunk_size() const;

  bool operator==(const LoadTensorRegisterFile &) const = default;
  // The stored form; reader and debug form are written by hand.
  static constexpr auto describe() {
    using namespace base::fields;
    using L = LoadTensorRegisterFile;
    return record<L>("LoadTensorRegisterFile",
                     field("load_register_file", &L::load_register_file),
                     field("mac_rows_axes", &L::mac_rows_axes),
                     field("output_shape", &L::output_shape),
                     field("execution_context", &L::execution_context));
  }
};

// LoadTensorRegisterFile { load_register_file, output_shape, mac_rows,
// execution_context }.
void debug_fmt(base::DebugFormatter &f, const LoadTensorRegisterFile &value);
void write_json(base::JsonWriter &w, const LoadTensorRegisterFile &value);
// `load_register_file` and `output_shape` required; `mac_rows_axes` absent or
// null: none; `execution_context` absent or null: Main without dual channel.
base::Result<LoadTensorRegisterFile, base::FromValueError>
read_json(const base::JsonValue &value, base::Tag<LoadTensorRegisterFile>);

} // namespace npu::tu
