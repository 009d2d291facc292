/*
 * Checks, prints and reads the records of results committed to a register file. The tensor record
 * passes its own MAC-row count to the capacity rule of the write it wraps, and its text form comes
 * from a helper that needs only a write and a shape.
 */
#include "tu/records/register_file_commits.h"

#include <fmt/format.h>

#include <iterator>

#include "base/forms_impl.h"

namespace npu::tu {

base::Status WriteToTensorRegisterFile::check_capacity(isa::HalfKind trf_mode) const {
  return write_to_register_file.check_capacity(mac_rows, trf_mode);
}

base::Result<WriteToTensorRegisterFile, base::FromValueError> WriteToTensorRegisterFile::from_value(
    const base::JsonValue& value) {
  return base::from_value<WriteToTensorRegisterFile>(value);
}

// mac_rows is not part of this text, so two records that differ only there print alike.
void display(std::string& out, const WriteToTensorRegisterFile& write) {
  display_trf_write_lines(out, write.write_to_register_file, write.output_shape);
}

void display_trf_write_lines(std::string& out, const WriteToRegisterFile& rf,
                             const ir_common::MultiShape& output_shape) {
  out += "fn_shape: ";
  ir_common::display(out, rf.source_shape);
  out += ", ";
  out += rf.element_type.to_string();
  // A count of 2, 32-byte flits and 3 valid of every 4 print "interleaving_flit_count: 2, flit(32)
  // pruning: valid(3) / period(4)".
  fmt::format_to(std::back_inserter(out),
                 "\ninterleaving_flit_count: {}, flit({}) pruning: valid({}) / period({})\n",
                 rf.interleaving_flit_count, rf.flit_size, rf.write_valid_flits_per_period,
                 rf.write_flits_per_period);
  out += "output_shape: ";
  ir_common::display(out, output_shape);
  out += '\n';
}

base::Result<WriteToVectorRegisterFile, base::FromValueError> WriteToVectorRegisterFile::from_value(
    const base::JsonValue& value) {
  return base::from_value<WriteToVectorRegisterFile>(value);
}

NPU_DEFINE_FORMS(WriteToTensorRegisterFile)
NPU_DEFINE_FORMS(WriteToVectorRegisterFile)

}  // namespace npu::tu
