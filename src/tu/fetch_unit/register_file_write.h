#pragma once
// The write stage of a register-file load: which register file it fills, what
// arrives, and how the flits are stored period by period from a start offset;
// the bytes it stores, the shape it leaves in the register file and its checks
// against the configured register files. Writes come from compiler replies: a
// zero flit size or period, a byte count that is no whole number of elements
// and an overflow are error reports.

#include <array>
#include <cstdint>
#include <string>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"
#include "isa/params.h"

namespace npu::tu {

enum class RegisterFileType {
  TensorRegisterFile,
  VectorRegisterFile,
  // Its writes get the alignment and valid-flit tests but no capacity test.
  MockTensorRegisterFile,
};
constexpr auto enum_names(RegisterFileType) {
  return std::array{"TensorRegisterFile", "VectorRegisterFile", "MockTensorRegisterFile"};
}

// A write needs more of a register file than there is.
struct InsufficientRegisterFile {
  std::uint64_t required = 0;
  bool operator==(const InsufficientRegisterFile &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<InsufficientRegisterFile>("InsufficientRegisterFile",
                                            field("required", &InsufficientRegisterFile::required));
  }
  // "insufficient register file: required " and the bytes.
  std::string to_string() const;
};
void display(std::string &out, const InsufficientRegisterFile &error);

struct WriteToRegisterFile {
  RegisterFileType register_file_type = RegisterFileType::TensorRegisterFile;
  // The data arriving at the write stage.
  ir_common::MultiShape source_shape;
  ir_common::ElementType element_type;
  // Byte offset of the written data within the fetched slice.
  std::uint64_t data_offset = 0;
  // Start offset in the register file.
  std::uint64_t rf_offset = 0;
  // Bytes taken from the slice from data_offset on.
  std::uint64_t rf_size = 0;
  std::uint64_t write_flits_per_period = 0;
  // The first flits of each period, which are stored.
  std::uint64_t write_valid_flits_per_period = 0;
  // Flits per interleaving group; 0 for none.
  std::uint64_t interleaving_flit_count = 0;
  // Bytes per flit.
  std::uint64_t flit_size = 0;

  // flit_size x (valid flits x whole periods + min(valid flits, flits of the
  // last incomplete period)), the flits being rf_size / flit_size.
  base::Result<std::uint64_t> written_bytes() const;
  // A dense write (every flit valid, data_offset 0, rf_size covering the
  // source's slice) leaves the source shape; any other its partitioning with
  // the written elements as one tail axis aligned to a fetch-network transfer.
  base::Result<ir_common::BufferShape> output_shape() const;
  // Alignment, capacity and valid flits by register file, then the size and
  // the tail alignment; the first failure is the result.
  base::Status check() const;
  // Written bytes + mac_rows x rf_offset against the tensor register file, or
  // half of it for a half trf_mode, whatever the register file type.
  base::Status check_capacity(std::uint64_t mac_rows, isa::HalfKind trf_mode) const;

  bool operator==(const WriteToRegisterFile &) const = default;
  // The stored form; the debug form is written by hand.
  static constexpr auto describe() {
    using namespace base::fields;
    using W = WriteToRegisterFile;
    return record<W>("WriteToRegisterFile", field("register_file_type", &W::register_file_type),
                     field("source_shape", &W::source_shape),
                     field("element_type", &W::element_type), field("data_offset", &W::data_offset),
                     field("rf_offset", &W::rf_offset), field("rf_size", &W::rf_size),
                     field("write_flits_per_period", &W::write_flits_per_period),
                     field("write_valid_flits_per_period", &W::write_valid_flits_per_period),
                     field("interleaving_flit_count", &W::interleaving_flit_count),
                     field("flit_size", &W::flit_size));
  }
};
// WriteToRegisterFile { register_file_type, input_shape, output_shape,
// element_type, data_offset, rf_offset, rf_size, write_flits_per_period,
// write_valid_flits_per_period, interleaving_flit_count }: the source shape
// as input_shape, the output shape computed (the error placeholder when it
// fails), flit_size not printed.
void debug_fmt(base::DebugFormatter &f, const WriteToRegisterFile &value);
void write_json(base::JsonWriter &w, const WriteToRegisterFile &value);
base::Result<WriteToRegisterFile, base::FromValueError> read_json(const base::JsonValue &value,
                                                                  base::Tag<WriteToRegisterFile>);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::InsufficientRegisterFile);
