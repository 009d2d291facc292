#pragma once
// The commit unit, the last block of a tensor-unit execution: it writes the stream leaving the
// compute path into its SRAM layout, optionally converting 32-bit floats to bfloat16. A
// configured commit read from compiler replies, its check against the process-wide configuration,
// and the derivation of the commit sequencer configuration that the check runs to prove one
// exists.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"
#include "isa/sequencer_config.h"
#include "isa/slice_bitmap.h"
#include "tu/common/context.h"

namespace npu::tu {

enum class CommitConversion { NoCommitConversion, CommitF32ToBf16, CommitF32ToBf16Relu };
constexpr auto enum_names(CommitConversion) {
  return std::array{"NoCommitConversion", "CommitF32ToBf16", "CommitF32ToBf16Relu"};
}
std::string_view name(CommitConversion conversion);
// 1 without conversion, 2 for the bfloat16 conversions.
std::uint64_t conversion_ratio(CommitConversion conversion);

// Every slice set: the bitmap of a commit unit stored without one.
isa::SliceBitmap all_slices_bitmap();

// The commit sequencer's configuration: loop limits, strides and base, the sizes it commits in
// and the walk in bytes it was built from.
struct CommitSfrConfig {
  isa::IterationConfig iteration_config;
  isa::IndexerConfig<std::uint32_t> indexer_config;
  std::uint64_t commit_in_size = 0;
  std::uint64_t commit_size = 0;
  isa::SliceBitmap slice_bitmap;
  ir_common::AxesBase axes;
};

struct CommitUnit {
  ir_common::MultiShape input_shape;
  ir_common::ElementType input_element_type;
  CommitConversion conversion = CommitConversion::NoCommitConversion;
  // Valid output elements of a packed tail; 0: no shape packing.
  std::uint64_t valid_count = 0;
  // The stream that is written.
  ir_common::MultiShape sliced_shape;
  // Bytes entering per commit, before conversion.
  std::uint64_t commit_in_size = 0;
  // The SRAM layout sliced_shape is written into.
  ir_common::MultiShape output_shape;
  // In output elements.
  std::uint64_t output_tail_shape_alignment = 0;
  ExecutionContext execution_context;
  isa::SliceBitmap slice_bitmap = all_slices_bitmap();
  // Kept for the command; the check does not use them.
  std::optional<std::vector<std::uint64_t>> custom_bases;

  base::Result<ir_common::BufferShape> input_shape_as_buffer_shape() const;
  base::Result<ir_common::BufferShape> output_shape_as_buffer_shape() const;
  // Bfloat16 with a conversion, else the input type.
  ir_common::ElementType output_element_type() const;
  // 2 for a dual-channel main context, else 1.
  std::uint64_t num_channels() const { return execution_context.num_channels(); }

  // The record against the hardware configuration; the first failing rule ends the check.
  base::Status check() const;
  // The commit sequencer configuration for a base address counted in SRAM words.
  base::Result<CommitSfrConfig> sfr_config(std::uint64_t base_address) const;

  // Stored form; valid_count defaults to 0, slice_bitmap to every slice, custom_bases to none.
  static base::Result<CommitUnit, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const CommitUnit&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CommitUnit>(
        "CommitUnit", field("input_shape", &CommitUnit::input_shape),
        field("input_element_type", &CommitUnit::input_element_type),
        field("conversion", &CommitUnit::conversion),
        field("valid_count", &CommitUnit::valid_count),
        field("sliced_shape", &CommitUnit::sliced_shape),
        field("commit_in_size", &CommitUnit::commit_in_size),
        field("output_shape", &CommitUnit::output_shape),
        field("output_tail_shape_alignment", &CommitUnit::output_tail_shape_alignment),
        field("execution_context", &CommitUnit::execution_context),
        field("slice_bitmap", &CommitUnit::slice_bitmap),
        field("custom_bases", &CommitUnit::custom_bases));
  }
};

// CommitUnit { input_shape, sliced_shape, output_shape (display forms), input_element_type,
// output_element_type, conversion, valid_count, output_tail_shape_alignment, execution_context,
// custom_bases }.
void debug_fmt(base::DebugFormatter& f, const CommitUnit& value);
void write_json(base::JsonWriter& w, const CommitUnit& value);
base::Result<CommitUnit, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<CommitUnit>);
// "  input ", "commit_in_size: nB (=mEA)", "valid_count: " when not 0, " sliced ", "output ",
// each line ended; an element count that cannot be computed prints as the error placeholder.
void display(std::string& out, const CommitUnit& value);

}  // namespace npu::tu

NPU_DISPLAY_FORMATTER(npu::tu::CommitUnit);
