#pragma once
// Where an execution command commits its result when not to SRAM: into the tensor register file,
// spread over the dot-product engine's MAC rows, or into the vector register file.

#include <cstdint>
#include <string>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/types/display.h"
#include "isa/params.h"
#include "tu/fetch_unit/register_file_write.h"

namespace npu::tu {

struct WriteToTensorRegisterFile {
  WriteToRegisterFile write_to_register_file;
  // MAC rows the written data is spread over.
  std::uint64_t mac_rows = 0;
  // The data as it lies in the register file; kept, printed and written back.
  ir_common::MultiShape output_shape;

  // The write's capacity rule with these MAC rows, against the whole register file or the half
  // that `trf_mode` names.
  base::Status check_capacity(isa::HalfKind trf_mode) const;

  static base::Result<WriteToTensorRegisterFile, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const WriteToTensorRegisterFile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using W = WriteToTensorRegisterFile;
    return record<W>("WriteToTensorRegisterFile",
                     field("write_to_register_file", &W::write_to_register_file),
                     field("mac_rows", &W::mac_rows), field("output_shape", &W::output_shape));
  }
};

NPU_DECLARE_FORMS(WriteToTensorRegisterFile)

// Three lines, each ending in a newline:
//   fn_shape: <source shape>, <element type>
//   interleaving_flit_count: N, flit(S) pruning: valid(V) / period(P)
//   output_shape: <output shape>
void display(std::string& out, const WriteToTensorRegisterFile& write);
// The same three lines for a write and the shape of the data it leaves in the register file.
void display_trf_write_lines(std::string& out, const WriteToRegisterFile& write,
                             const ir_common::MultiShape& output_shape);

struct WriteToVectorRegisterFile {
  std::uint64_t data_offset = 0;
  std::uint64_t rf_size = 0;
  std::uint64_t write_row_offset = 0;
  std::uint64_t write_row_stride = 0;

  static base::Result<WriteToVectorRegisterFile, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const WriteToVectorRegisterFile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using W = WriteToVectorRegisterFile;
    return record<W>("WriteToVectorRegisterFile", field("data_offset", &W::data_offset),
                     field("rf_size", &W::rf_size), field("write_row_offset", &W::write_row_offset),
                     field("write_row_stride", &W::write_row_stride));
  }
};

NPU_DECLARE_FORMS(WriteToVectorRegisterFile)

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::WriteToTensorRegisterFile);
